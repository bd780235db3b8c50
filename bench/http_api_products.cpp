// GET /api/v1/products at 1 000 000 products against 10 000: without and with
// a warehouse, page 1 and the last page, each also with in_stock=true. The
// two catalogs take turns in ten rounds of five calls per request, and every
// ratio is of the medians. The route runs as the server runs it (router,
// access checks, the API's own connections, JSON), without the socket.
// The first call of each request at 1 000 000 products, which counts the
// matches before the count is remembered, is printed on its own line.
//
// Then the same right after a sale (record_sale, five lines, through the
// dispatcher, outside the clock): page 1 without and with a warehouse, each
// also with in_stock=true, and two text searches, one matching a few
// products by a number in their name, code and barcode and one matching a
// hundred by their folded name. Each request is also timed a second time
// with no write between (the file unwritten since, printed without a goal):
// page 1 right after a sale within 1.5x at 1 000 000 products of the same
// at 10 000; every search at 1 000 000 within 1 s.
//
// Then page 1 right after a sale at 1 000 000 products when the
// connection's last request was a search (each of the two), against the
// same when its last request was a page: within 1.5x, the sides taking
// turns in twenty rounds of five.
//
// Then in-stock pages on catalogs whose products that sort first are out of
// stock (four fifths of them over every warehouse, nine tenths in wh-01):
// page 1 without and with a warehouse and page 2 with one, at 1 000 000
// products within 2x of the same at 10 000 (medians of ten rounds of five
// calls in turns).
//
// Last, a sale on a file that keeps the product counts and search keys by
// its triggers against one without them (printed without a goal).
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "api_catalog.hpp"
#include "bench_report.hpp"
#include "core/core.hpp"
#include "db/database.hpp"
#include "db/path_indexes.hpp"
#include "db/pragmas.hpp"
#include "db/writer.hpp"
#include "http_api/local_api_state.hpp"
#include "http_api/router.hpp"
#include "http_api/routes.hpp"
#include "json/json.hpp"
#include "platform/digest.hpp"
#include "sale_seed.hpp"

namespace {
using namespace pelvaro;
using Clock = std::chrono::steady_clock;

constexpr const char* kToken = "bench-token-0123456789";

// How the catalog's stock lies.
enum class Stock {
  // A stock row in wh-01 (a fifth of them empty) and in wh-02 for every
  // other product, spread over the names.
  Spread,
  // The same rows, but every product whose name sorts in the first four
  // fifths is out of stock everywhere, and in wh-01 in the first nine
  // tenths: an in-stock page 1 comes after that many products by name (a
  // catalog a shop took whole, of which it holds only a part).
  Late,
};

// Products named in an order of their own, one barcode each, their stock as
// `stock` says; and the sale benchmarks' model with its five variants,
// which the sales sell. The file's kept counts and search keys are dropped
// before the fill and made whole again by the next open.
std::string catalog_file(int n, const std::string& name, Stock stock = Stock::Spread) {
  auto file = bench::open_bench_file(fmt::format("{}-{}.db", name, n));
  if (!file) return {};
  if (file->products == n + 1) return file->path;
  if (!db::drop_kept_product_objects(file->conn)) return {};
  const std::string series = fmt::format("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < {})",
                                         n - 1);
  const std::string fill = fmt::format(
      "BEGIN; DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM products;"
      "{0} INSERT INTO products (id, product_type, code, name, category_id, unit_id, vat_rate, purchase_price, "
      "sale_price, min_stock_level, has_variants, is_active, created_at) SELECT printf('prd-%07d', i), 'SIMPLE', "
      "printf('STK-%07d', i), printf('Ürün %07d', (i * 7919) % {1}), 'cat-tekstil', 'unit-adet', 1000, 5000, 9900, "
      "2.0, 0, 1, 1700000000 + i FROM k;"
      "{0} INSERT INTO barcodes (barcode, variant_id, created_at) SELECT printf('869%010d', i), "
      "printf('prd-%07d', i), 1700000000 FROM k;"
      "{0} INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) SELECT "
      "printf('ws1-%07d', i), 'wh-01', printf('prd-%07d', i), NULL, {3}, 1700000000 FROM k;"
      "{0} INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) SELECT "
      "printf('ws2-%07d', i), 'wh-02', printf('prd-%07d', i), NULL, {4}, 1700000100 FROM k WHERE i % 2 = 0;"
      "{2} COMMIT; PRAGMA wal_checkpoint(TRUNCATE);",
      series, n, bench::sale_catalog_sql(),
      stock == Stock::Spread ? std::string("i % 5")
                             : fmt::format("CASE WHEN (i * 7919) % {0} >= {0} / 10 * 9 THEN 1 + i % 5 ELSE 0 END", n),
      stock == Stock::Spread ? std::string("2.5")
                             : fmt::format("CASE WHEN (i * 7919) % {0} >= {0} / 5 * 4 THEN 2.5 ELSE 0 END", n));
  if (!file->conn.exec(fill)) return {};
  return file->path;
}

struct Catalog {
  std::unique_ptr<core::Core> core;
  http_api::LocalApiState state;
  std::vector<http_api::Route> routes;
  int sold = 0;

  bool open(int n, const std::string& name = "api-products", bool full_sync = true, Stock stock = Stock::Spread) {
    const std::string path = catalog_file(n, name, stock);
    if (path.empty()) return false;
    core::StartOptions options;
    options.db_path = path;
    options.background_services = false;
    options.database.writer.full_sync = full_sync;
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

  http_api::HttpResponse get(const std::string& target) {
    http_api::HttpRequest req;
    req.method = "GET";
    req.target = target;
    req.headers = {{"Host", "127.0.0.1"}, {"x-local-token", kToken}};
    return http_api::handle_local_api_request(state, routes, req);
  }

  bool sale() {
    const std::string receipt = fmt::format("A{}-{}", ::getpid(), sold++);
    const std::string args = R"({"sale":)" + json::to_json(bench::five_line_sale(receipt)) + "}";
    auto r = core->call("record_sale", args, nullptr);
    if (!r) std::fprintf(stderr, "record_sale: %s\n", r.error().c_str());
    return r.has_value();
  }
};

std::uint64_t total_of(const std::string& body) {
  auto doc = json::parse(body, json::MemberOrder::Text);
  if (!doc) return 0;
  const json::Value* total = doc->find("total");
  return total ? total->as_uint() : 0;
}

}  // namespace

int main() {
  benchmarks::Report report;
  Catalog small, big;
  if (!small.open(10'000) || !big.open(1'000'000)) {
    std::fputs("the benchmark catalogs could not be built\n", stderr);
    return 1;
  }
  struct Request {
    std::string label;
    std::string query;  // without the page
    bool last = false;
    double goal = 0;
  };
  std::vector<Request> requests;
  for (const char* stock : {"", "&in_stock=true"}) {
    for (const char* warehouse : {"", "&warehouse_id=wh-01"}) {
      const std::string what = fmt::format("{}{}", *warehouse ? "with a warehouse" : "without a warehouse",
                                           *stock ? ", in_stock=true" : "");
      const std::string query = fmt::format("/api/v1/products?limit=50{}{}", warehouse, stock);
      requests.push_back({"page 1, " + what, query, false, 1.5});
      requests.push_back({"last page, " + what, query, true, 3.0});
    }
  }
  // Every product of the catalogs is in one category: its pages walk them all.
  requests.push_back({"page 1, a category", "/api/v1/products?limit=50&category_id=cat-tekstil", false, 1.5});
  requests.push_back({"last page, a category", "/api/v1/products?limit=50&category_id=cat-tekstil", true, 3.0});

  // The last page of each request on each catalog, from a first call; the
  // big catalog's first calls are the cold ones.
  std::map<std::pair<int, std::size_t>, std::string> targets;
  for (std::size_t r = 0; r < requests.size(); ++r) {
    for (int side = 0; side < 2; ++side) {
      Catalog& c = side == 0 ? small : big;
      const auto start = Clock::now();
      auto first = c.get(requests[r].query + "&page=1");
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (first.status != 200) {
        report.fail(fmt::format("{}: status {} {}", requests[r].label, first.status, first.body.substr(0, 200)));
        continue;
      }
      if (side == 1 && !requests[r].last) {
        std::printf("first call (count not yet remembered), 1 000 000 products, %s: %.1f ms\n",
                    requests[r].label.c_str(), ms);
      }
      const std::uint64_t total = total_of(first.body);
      const std::uint64_t last = total == 0 ? 1 : (total + 49) / 50;
      targets[{side, r}] = requests[r].query + "&page=" + std::to_string(requests[r].last ? last : 1);
    }
  }

  std::map<std::pair<int, std::size_t>, std::vector<double>> times;
  for (int round = 0; round < 10; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (round + turn) % 2;  // the sides alternate who goes first
      Catalog& c = side == 0 ? small : big;
      for (std::size_t r = 0; r < requests.size(); ++r) {
        auto target = targets.find({side, r});
        if (target == targets.end()) continue;
        for (int k = 0; k < 5; ++k) {
          const auto start = Clock::now();
          auto res = c.get(target->second);
          times[{side, r}].push_back(std::chrono::duration<double>(Clock::now() - start).count());
          if (res.status != 200) report.fail(fmt::format("{}: status {}", requests[r].label, res.status));
        }
      }
    }
  }
  std::printf("%-52s %12s %12s\n", "request (median of 50 calls)", "10 000 ms", "1 000 000 ms");
  for (std::size_t r = 0; r < requests.size(); ++r) {
    const double a = benchmarks::median(times[{0, r}]);
    const double b = benchmarks::median(times[{1, r}]);
    std::printf("%-52s %12.3f %12.3f\n", requests[r].label.c_str(), a * 1000, b * 1000);
  }
  for (std::size_t r = 0; r < requests.size(); ++r) {
    report.ratio("/api/v1/products " + requests[r].label + ", 1 000 000 / 10 000 products",
                 benchmarks::median(times[{1, r}]), benchmarks::median(times[{0, r}]), requests[r].goal);
  }

  // Right after a sale, and again with no write since.
  struct AfterSale {
    std::string label;
    std::string target;
    bool search = false;
  };
  const std::vector<AfterSale> after_sale{
      {"page 1, without a warehouse", "/api/v1/products?limit=50&page=1"},
      {"page 1, with a warehouse", "/api/v1/products?limit=50&page=1&warehouse_id=wh-01"},
      {"page 1, without a warehouse, in_stock=true", "/api/v1/products?limit=50&page=1&in_stock=true"},
      {"page 1, with a warehouse, in_stock=true", "/api/v1/products?limit=50&page=1&warehouse_id=wh-01&in_stock=true"},
      {"search q=0001234", "/api/v1/products?limit=50&q=0001234", true},
      {"search q=ÜRÜN 00012", "/api/v1/products?limit=50&q=%C3%9CR%C3%9CN%2000012", true},
  };
  std::map<std::pair<int, std::size_t>, std::vector<double>> sold_times, again_times;
  std::map<std::pair<int, std::size_t>, std::uint64_t> totals;
  auto timed = [&](Catalog& c, const AfterSale& a, int side, std::size_t r) {
    const auto start = Clock::now();
    auto res = c.get(a.target);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (res.status != 200) {
      report.fail(fmt::format("after a sale, {}: status {} {}", a.label, res.status, res.body.substr(0, 200)));
    } else {
      const std::uint64_t total = total_of(res.body);
      auto [it, fresh] = totals.emplace(std::pair{side, r}, total);
      // Only a product's stock changes with the sales: every total stays.
      if (!fresh && it->second != total) report.fail(fmt::format("after a sale, {}: the total moved", a.label));
    }
    return s;
  };
  for (int round = 0; round < 10; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (round + turn) % 2;
      Catalog& c = side == 0 ? small : big;
      for (std::size_t r = 0; r < after_sale.size(); ++r) {
        for (int k = 0; k < 3; ++k) {
          if (!c.sale()) report.fail("a sale failed");
          sold_times[{side, r}].push_back(timed(c, after_sale[r], side, r));
          again_times[{side, r}].push_back(timed(c, after_sale[r], side, r));
        }
      }
    }
  }
  std::printf("\n%-52s %12s %12s %12s %12s\n", "right after a sale (median of 30 calls)", "10 000 ms", "1 000 000 ms",
              "again 1 M ms", "slowest 1 M");
  for (std::size_t r = 0; r < after_sale.size(); ++r) {
    const auto& big_times = sold_times[{1, r}];
    std::printf("%-52s %12.3f %12.3f %12.3f %12.3f\n", after_sale[r].label.c_str(),
                benchmarks::median(sold_times[{0, r}]) * 1000, benchmarks::median(big_times) * 1000,
                benchmarks::median(again_times[{1, r}]) * 1000,
                big_times.empty() ? 0.0 : *std::max_element(big_times.begin(), big_times.end()) * 1000);
  }
  for (std::size_t r = 0; r < after_sale.size(); ++r) {
    const AfterSale& a = after_sale[r];
    const double big_sold = benchmarks::median(sold_times[{1, r}]);
    const double small_sold = benchmarks::median(sold_times[{0, r}]);
    if (a.search) {
      report.ratio("/api/v1/products " + a.label + " right after a sale, 1 000 000 / 10 000 products", big_sold,
                   small_sold);
      std::vector<double> all = sold_times[{1, r}];
      all.insert(all.end(), again_times[{1, r}].begin(), again_times[{1, r}].end());
      report.figure("/api/v1/products " + a.label + " at 1 000 000 products, slowest call",
                    all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()), "s", 1.0);
    } else {
      report.ratio("/api/v1/products " + a.label + " right after a sale, 1 000 000 / 10 000 products", big_sold,
                   small_sold, 1.5);
      // Printed without a goal: the first read after any write finds the
      // connection's page cache emptied, at 10 000 products as at 1 000 000.
      report.ratio("/api/v1/products " + a.label + " at 1 000 000 products, right after a sale / unwritten since",
                   big_sold, benchmarks::median(again_times[{1, r}]));
    }
  }
  // Page 1 right after a sale at 1 000 000 products, when the connection's
  // last request was a search, against the same when its last request was a
  // page: the sides take turns in twenty rounds of five (each a request
  // outside the clock, a sale, then the timed page 1).
  {
    const std::string page_one = "/api/v1/products?limit=50&page=1";
    struct Before {
      std::string label;
      std::string target;
    };
    const std::vector<Before> befores{
        {"a page", page_one},
        {"a search q=0001234", "/api/v1/products?limit=50&q=0001234"},
        {"a search q=ÜRÜN 00012", "/api/v1/products?limit=50&q=%C3%9CR%C3%9CN%2000012"},
    };
    std::vector<std::vector<double>> after(befores.size());
    for (int round = 0; round < 20; ++round) {
      for (std::size_t turn = 0; turn < befores.size(); ++turn) {
        const std::size_t b = (turn + static_cast<std::size_t>(round)) % befores.size();
        for (int k = 0; k < 5; ++k) {
          if (big.get(befores[b].target).status != 200) report.fail("the request before the sale failed");
          if (!big.sale()) report.fail("a sale failed");
          const auto start = Clock::now();
          auto res = big.get(page_one);
          after[b].push_back(std::chrono::duration<double>(Clock::now() - start).count());
          if (res.status != 200) report.fail(fmt::format("page 1 after {}: status {}", befores[b].label, res.status));
        }
      }
    }
    std::printf("\n%-52s %12s\n", "page 1 right after a sale, 1 000 000 (median of 100)", "ms");
    for (std::size_t b = 0; b < befores.size(); ++b) {
      std::printf("%-52s %12.3f\n", ("the request before the sale: " + befores[b].label).c_str(),
                  benchmarks::median(after[b]) * 1000);
    }
    for (std::size_t b = 1; b < befores.size(); ++b) {
      report.ratio("/api/v1/products page 1 right after a sale at 1 000 000 products, the connection's last request " +
                       befores[b].label + " / a page",
                   benchmarks::median(after[b]), benchmarks::median(after[0]), 1.5);
    }
  }
  small.state.reads->stop();
  big.state.reads->stop();

  // In-stock pages where the products that sort first are out of stock (four
  // fifths of them over every warehouse, nine tenths in wh-01): 1 000 000
  // products against 10 000, the two catalogs taking turns in ten rounds of
  // five calls per request, medians.
  {
    Catalog late_small, late_big;
    if (!late_small.open(10'000, "api-stock-late", true, Stock::Late) ||
        !late_big.open(1'000'000, "api-stock-late", true, Stock::Late)) {
      report.fail("the catalogs with their stock last could not be built");
      return report.finish();
    }
    const std::vector<Request> late_requests{
        {"page 1, without a warehouse, in_stock=true", "/api/v1/products?limit=50&in_stock=true&page=1"},
        {"page 1, with a warehouse, in_stock=true",
         "/api/v1/products?limit=50&in_stock=true&warehouse_id=wh-01&page=1"},
        {"page 2, with a warehouse, in_stock=true",
         "/api/v1/products?limit=50&in_stock=true&warehouse_id=wh-01&page=2"},
    };
    std::map<std::pair<int, std::size_t>, std::vector<double>> late_times;
    for (std::size_t r = 0; r < late_requests.size(); ++r) {
      const auto start = Clock::now();
      auto first = late_big.get(late_requests[r].query);
      std::printf("\nfirst call, 1 000 000 products, stock last, %s: %.1f ms", late_requests[r].label.c_str(),
                  std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (first.status != 200) report.fail(fmt::format("{}: status {}", late_requests[r].label, first.status));
      (void)late_small.get(late_requests[r].query);
    }
    std::printf("\n");
    for (int round = 0; round < 10; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const int side = (round + turn) % 2;
        Catalog& c = side == 0 ? late_small : late_big;
        for (std::size_t r = 0; r < late_requests.size(); ++r) {
          for (int k = 0; k < 5; ++k) {
            const auto start = Clock::now();
            auto res = c.get(late_requests[r].query);
            late_times[{side, r}].push_back(std::chrono::duration<double>(Clock::now() - start).count());
            if (res.status != 200) report.fail(fmt::format("{}: status {}", late_requests[r].label, res.status));
          }
        }
      }
    }
    std::printf("\n%-52s %12s %12s\n", "stock last (median of 50 calls)", "10 000 ms", "1 000 000 ms");
    for (std::size_t r = 0; r < late_requests.size(); ++r) {
      std::printf("%-52s %12.3f %12.3f\n", late_requests[r].label.c_str(),
                  benchmarks::median(late_times[{0, r}]) * 1000, benchmarks::median(late_times[{1, r}]) * 1000);
    }
    for (std::size_t r = 0; r < late_requests.size(); ++r) {
      report.ratio("/api/v1/products " + late_requests[r].label + ", stock last, 1 000 000 / 10 000 products",
                   benchmarks::median(late_times[{1, r}]), benchmarks::median(late_times[{0, r}]), 1.5);
    }
    late_small.state.reads->stop();
    late_big.state.reads->stop();
  }

  // What the kept counts' and search keys' triggers add to a sale: two
  // files of 10 000 products alike, one of which loses its triggers after
  // the open (nothing makes them again before the next open). The sales take
  // turns in rounds of 25, with synchronous=NORMAL, so that the disk's flush
  // leaves the code's own cost; printed without a goal.
  Catalog kept, bare;
  if (!kept.open(10'000, "sale-kept", false) || !bare.open(10'000, "sale-bare", false)) {
    report.fail("the sale catalogs could not be built");
    return report.finish();
  }
  auto dropped = db::submit_writer_job(bare.core->db().writer,
                                       [](db::Connection& conn) { return db::drop_kept_product_objects(conn); });
  if (!dropped) report.fail("the triggers could not be dropped: " + dropped.error().display());
  for (Catalog* c : {&kept, &bare}) {
    for (int k = 0; k < 25; ++k) (void)c->sale();  // warm
  }
  std::vector<double> with_triggers, without;
  for (int round = 0; round < 20; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool first_kept = round % 2 == 0;
      Catalog& c = (turn == 0) == first_kept ? kept : bare;
      auto& times = &c == &kept ? with_triggers : without;
      for (int k = 0; k < 25; ++k) {
        const auto start = Clock::now();
        if (!c.sale()) report.fail("a sale failed");
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      }
    }
  }
  std::printf("\nrecord_sale, 5 lines, synchronous=NORMAL (median of 500): with the triggers %.3f ms, without %.3f ms\n",
              benchmarks::median(with_triggers) * 1000, benchmarks::median(without) * 1000);
  report.ratio("record_sale with the kept counts' and search keys' triggers / without", benchmarks::median(with_triggers),
               benchmarks::median(without));
  return report.finish();
}
