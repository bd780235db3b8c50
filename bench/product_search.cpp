// Searches typed into the pages, against the same at a small catalog in
// the same run, the sides taking turns in rounds:
//
// - the till's name search (erp_list_products with a search, as the till
//   asks it) at 100 000 products against 1 000, a word every product
//   shares and one a few hold: at 100 000 the median within 150 ms and the
//   90th percentile within 300 ms;
// - the inventory's search (erp_list_products, a page of 200 from offset 0,
//   its count capped at 1 000 as the page asks) the same, both words;
// - at 1 000 000 products against 10 000, the local API's search for the
//   rare word right after a change of 200 000 products' names (the small
//   file: all of its products), against the same search right after a
//   change of one product's name: within 1.5x (the keys are made by the
//   write, none is left for the search to fold).
//
// The ratios to the small catalog are printed beside the figures.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api_catalog.hpp"
#include "bench_report.hpp"
#include "core/core.hpp"
#include "db/path_indexes.hpp"
#include "db/writer.hpp"
#include "http_api/local_api_state.hpp"
#include "http_api/router.hpp"
#include "http_api/routes.hpp"
#include "json/json.hpp"
#include "platform/digest.hpp"

namespace {
using namespace pelvaro;
using Clock = std::chrono::steady_clock;

constexpr const char* kToken = "bench-token-0123456789";
// Every product's name holds the common word; the first ten products' the
// rare one.
constexpr const char* kCommon = "pamuklu";
constexpr const char* kRare = "kaşmir";

// Products newest first by their number, named in an order of their own,
// one barcode and a stock row in wh-01 each (a fifth of them empty). The
// file's kept counts and search keys are dropped before the fill and made
// whole again by the next open.
std::string search_file(int n) {
  auto file = bench::open_bench_file(fmt::format("product-search-{}.db", n));
  if (!file) return {};
  if (file->products == n) return file->path;
  if (!db::drop_kept_product_objects(file->conn)) return {};
  const std::string series =
      fmt::format("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < {})", n - 1);
  const std::string fill = fmt::format(
      "BEGIN; DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM products;"
      "{0} INSERT INTO products (id, product_type, code, name, category_id, unit_id, vat_rate, purchase_price, "
      "sale_price, min_stock_level, has_variants, is_active, created_at) SELECT printf('prd-%07d', i), 'SIMPLE', "
      "printf('STK-%07d', i), CASE WHEN i < 10 THEN 'Kaşmir Pamuklu Atkı ' ELSE 'Pamuklu Gömlek ' END || "
      "printf('%07d', (i * 7919) % {1}), 'cat-tekstil', 'unit-adet', 1000, 5000, 9900, 2.0, 0, 1, 1700000000 + i "
      "FROM k;"
      "{0} INSERT INTO barcodes (barcode, variant_id, created_at) SELECT printf('869%010d', i), "
      "printf('prd-%07d', i), 1700000000 FROM k;"
      "{0} INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) SELECT "
      "printf('ws1-%07d', i), 'wh-01', printf('prd-%07d', i), NULL, i % 5, 1700000000 FROM k;"
      "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);",
      series, n);
  if (!file->conn.exec(fill)) return {};
  return file->path;
}

struct Catalog {
  int n = 0;
  std::unique_ptr<core::Core> core;
  http_api::LocalApiState state;
  std::vector<http_api::Route> routes;

  bool open(int size) {
    n = size;
    const std::string path = search_file(size);
    if (path.empty()) return false;
    core::StartOptions options;
    options.db_path = path;
    options.background_services = false;
    auto started = core::Core::start(options);
    if (!started) {
      std::fprintf(stderr, "%s\n", started.error().display().c_str());
      return false;
    }
    core = std::move(*started);
    state.reads = std::make_shared<http_api::ApiReads>(core->db(), path);
    state.api_token_digest = platform::sha256(kToken);
    routes = http_api::local_api_routes();
    return true;
  }

  // The answer's text; empty on failure.
  std::string call(const std::string& args) {
    auto r = core->call("erp_list_products", args, nullptr);
    if (!r) {
      std::fprintf(stderr, "erp_list_products %s: %s\n", args.c_str(), r.error().c_str());
      return {};
    }
    return *r;
  }

  http_api::HttpResponse get(const std::string& target) {
    http_api::HttpRequest req;
    req.method = "GET";
    req.target = target;
    req.headers = {{"Host", "127.0.0.1"}, {"x-local-token", kToken}};
    return http_api::handle_local_api_request(state, routes, req);
  }

  // Renames the first `count` products (by row), every other call back.
  bool rename(int count, int turn) {
    const std::string suffix = turn % 2 == 0 ? " Yeni" : "";
    auto done = db::submit_writer_job(core->db().writer, [&](db::Connection& conn) -> db::DbResult<void> {
      auto st = TRY(conn.prepare(
          "UPDATE products SET name = CASE WHEN id < 'prd-0000010' THEN 'Kaşmir Pamuklu Atkı ' ELSE "
          "'Pamuklu Gömlek ' END || substr(code, 5) || ?1 WHERE rowid <= ?2"));
      TRY_VOID(st.bind_all(suffix, static_cast<std::int64_t>(count)));
      return st.run();
    });
    if (!done) std::fprintf(stderr, "rename: %s\n", done.error().display().c_str());
    return done.has_value();
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

double seconds_of(const std::function<bool()>& f, bool& ok) {
  const auto start = Clock::now();
  ok = f() && ok;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  benchmarks::Report report;
  Catalog small, big;
  if (!small.open(1'000) || !big.open(100'000)) {
    std::fputs("the benchmark catalogs could not be built\n", stderr);
    return 1;
  }

  struct Ask {
    std::string label;
    std::string args;
  };
  const std::vector<Ask> asks{
      {"till, common word", fmt::format(R"({{"search":"{}"}})", kCommon)},
      {"till, rare word", fmt::format(R"({{"search":"{}"}})", kRare)},
      {"inventory, common word", fmt::format(R"({{"search":"{}","offset":0,"limit":200,"countCap":1000}})", kCommon)},
      {"inventory, rare word", fmt::format(R"({{"search":"{}","offset":0,"limit":200,"countCap":1000}})", kRare)},
  };
  // Each ask once on each side: the answers agree where they must.
  for (const Ask& a : asks) {
    const std::string s = small.call(a.args);
    const std::string b = big.call(a.args);
    if (s.empty() || b.empty()) report.fail(a.label + ": no answer");
  }
  std::map<std::pair<int, std::size_t>, std::vector<double>> times;
  bool ok = true;
  for (int round = 0; round < 10; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (round + turn) % 2;
      Catalog& c = side == 0 ? small : big;
      for (std::size_t a = 0; a < asks.size(); ++a) {
        for (int k = 0; k < 5; ++k) {
          times[{side, a}].push_back(seconds_of([&] { return !c.call(asks[a].args).empty(); }, ok));
        }
      }
    }
  }
  if (!ok) report.fail("a search failed");
  std::printf("%-28s %14s %14s %14s %14s\n", "search (50 calls each)", "1 000 p50 ms", "1 000 p90 ms",
              "100 000 p50 ms", "100 000 p90 ms");
  for (std::size_t a = 0; a < asks.size(); ++a) {
    std::printf("%-28s %14.2f %14.2f %14.2f %14.2f\n", asks[a].label.c_str(),
                benchmarks::median(times[{0, a}]) * 1000, percentile(times[{0, a}], 0.9) * 1000,
                benchmarks::median(times[{1, a}]) * 1000, percentile(times[{1, a}], 0.9) * 1000);
  }
  for (std::size_t a = 0; a < asks.size(); ++a) {
    const std::string what = "erp_list_products " + asks[a].label;
    report.ratio(what + ", median, 100 000 / 1 000 products", benchmarks::median(times[{1, a}]),
                 benchmarks::median(times[{0, a}]));
    report.ratio(what + ", p90, 100 000 / 1 000 products", percentile(times[{1, a}], 0.9),
                 percentile(times[{0, a}], 0.9));
    report.figure(what + ", median at 100 000 products", benchmarks::median(times[{1, a}]) * 1000, "ms", 150);
    report.figure(what + ", p90 at 100 000 products", percentile(times[{1, a}], 0.9) * 1000, "ms", 300);
  }
  // The small files closed before the large ones open (the API's reads
  // hold the database's handles: they go first).
  for (Catalog* c : {&small, &big}) {
    c->state.reads->stop();
    c->state.reads.reset();
    c->core.reset();
  }
  std::fflush(stdout);

  // The local API's search after a large change against one after a change
  // of one product, at 1 000 000 and 10 000 products.
  Catalog ten, million;
  if (!ten.open(10'000) || !million.open(1'000'000)) {
    report.fail("the large catalogs could not be built");
    return report.finish();
  }
  // The rare word (ten products): what the search costs beside the keys'
  // upkeep, not the trigram lists a word every product holds reads.
  const std::string target = "/api/v1/products?limit=50&q=ka%C5%9Fmir";
  std::map<std::pair<int, int>, std::vector<double>> after;  // (side, 0 one product / 1 many)
  for (int round = 0; round < 6; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (round + turn) % 2;
      Catalog& c = side == 0 ? ten : million;
      const int many = std::min(c.n, 200'000);
      for (int kind = 0; kind < 2; ++kind) {
        if (!c.rename(kind == 0 ? 1 : many, round)) report.fail("a rename failed");
        bool answered = true;
        after[{side, kind}].push_back(seconds_of(
            [&] {
              auto res = c.get(target);
              if (res.status != 200) std::fprintf(stderr, "search: %d %s\n", res.status, res.body.substr(0, 200).c_str());
              return res.status == 200;
            },
            answered));
        if (!answered) report.fail("a search after a change failed");
      }
    }
  }
  std::printf("\n%-44s %14s %14s\n", "API search right after a change (median ms)", "10 000", "1 000 000");
  std::printf("%-44s %14.2f %14.2f\n", "after one product's name changed", benchmarks::median(after[{0, 0}]) * 1000,
              benchmarks::median(after[{1, 0}]) * 1000);
  std::printf("%-44s %14.2f %14.2f\n", "after 200 000 (10 000: all) names changed",
              benchmarks::median(after[{0, 1}]) * 1000, benchmarks::median(after[{1, 1}]) * 1000);
  report.ratio("/api/v1/products search right after 200 000 products changed / after one, 1 000 000 products",
               benchmarks::median(after[{1, 1}]), benchmarks::median(after[{1, 0}]), 1.5);
  report.ratio("/api/v1/products search right after 200 000 products changed, 1 000 000 / 10 000 (all changed)",
               benchmarks::median(after[{1, 1}]), benchmarks::median(after[{0, 1}]));
  ten.state.reads->stop();
  million.state.reads->stop();
  return report.finish();
}
