// Two local API routes on the 50 000-product catalog, in process (no
// socket), against bare queries of the same rows in the same run:
//   - GET /api/v1/products (a page of 250 with warehouse stock, a page deep
//     in the list) against the same COUNT and page statements stepped bare;
//   - POST /api/v1/warehouse/wh-01/batch with 1 000 barcodes against one
//     prepared barcode read stepped 1 000 times.
// Prints each ratio after the Google Benchmark table.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <string>

#include "api_catalog.hpp"
#include "http_api/router.hpp"
#include "platform/digest.hpp"

namespace {
using namespace pelvaro;

// The state keeps only the digest of this token, while serve() sends the text itself in a header,
// so both must come from this one constant.
constexpr const char* kToken = "bench-token-0123456789";
constexpr int kBatch = 1'000;  // the most a batch takes

// Set-up shared by the four benchmarks. A failed step in the constructor returns early and leaves
// ok false, which each benchmark tests before it uses the rest. opened is declared before state,
// so the reads built on the database are released before the database itself.
struct Catalog {
  std::optional<db::OpenedDatabase> opened;
  http_api::LocalApiState state;
  std::vector<http_api::Route> routes;
  std::string batch_body;
  bool ok = false;

  Catalog() {
    const std::string path = bench::api_catalog_file();
    if (path.empty()) return;
    auto db = db::open_database(path);
    if (!db) return;
    opened.emplace(std::move(*db));
    state.reads = std::make_shared<http_api::ApiReads>(opened->state, path);
    state.api_token_digest = platform::sha256(kToken);
    routes = http_api::local_api_routes();
    batch_body = R"({"barcodes":[)";
    // 667 of the 1 000 codes belong to products and 333 do not. i = 0, 1, 3 give products 0, 7,
    // 21, and i = 2 gives the unknown code 0000000000002. BM_BatchBare builds the same list and
    // has to change with this one.
    for (int i = 0; i < kBatch; ++i) {
      if (i) batch_body += ',';
      // Every third code is unknown, as a shelf count sees it.
      batch_body += fmt::format("\"{}\"", i % 3 == 2 ? fmt::format("000{:010}", i)
                                                     : bench::api_product_barcode((i * 7) % bench::kApiProducts));
    }
    batch_body += "]}";
    ok = true;
  }
};

// Built on the first call. The benchmarks test ok ahead of their loops, so the building falls
// outside the timed part.
Catalog& catalog() {
  static Catalog c;
  return c;
}

// Calls the route handler directly. The request, with its copy of the body, is made anew on each
// call and so counts in the route's time.
http_api::HttpResponse serve(const std::string& method, const std::string& target, const std::string& body) {
  http_api::HttpRequest req;
  req.method = method;
  req.target = target;
  req.headers = {{"Host", "127.0.0.1"}, {"x-local-token", kToken}};
  if (!body.empty()) {
    req.headers.emplace_back("Content-Type", "application/json");
    req.headers.emplace_back("Content-Length", std::to_string(body.size()));
    // The body is an expected value: constructing it from the string marks it as read successfully
    // instead of holding a BodyError.
    req.body_ = std::expected<std::string, http_api::BodyError>(body);
  }
  return http_api::handle_local_api_request(catalog().state, catalog().routes, req);
}

constexpr const char* kPageTarget = "/api/v1/products?warehouse_id=wh-01&limit=250&page=";

void BM_ProductsRoute(benchmark::State& st) {
  if (!catalog().ok) return st.SkipWithError("catalog");
  const std::string target = kPageTarget + std::to_string(st.range(0));
  for (auto _ : st) {
    auto r = serve("GET", target, {});
    // An error answer may come back faster than a real one, so it ends the benchmark instead of
    // being timed.
    if (r.status != 200) return st.SkipWithError("status");
    benchmark::DoNotOptimize(r.body.data());
  }
}

// The statements the route runs, stepped with each column read.
void BM_ProductsBare(benchmark::State& st) {
  if (!catalog().ok) return st.SkipWithError("catalog");
  // Taken once before the loop, so getting a connection is not part of the bare time.
  auto conn = catalog().state.reads->db().read();
  if (!conn) return st.SkipWithError("pool");
  // Pages count from 1: page 1 starts at row 0, page 150 at 149 * 250 = 37 250. The 250 has to
  // match the limit in kPageTarget.
  const std::int64_t offset = (st.range(0) - 1) * 250;
  for (auto _ : st) {
    auto count = conn->get().prepare_cached("SELECT COUNT(*) FROM products p WHERE p.is_active = ?");
    if (!count || !count->bind_all(std::int64_t{1}) || !count->step().value_or(false)) return st.SkipWithError("c");
    benchmark::DoNotOptimize(count->get_int64(0));
    auto page = conn->get().prepare_cached(
        "SELECT p.id, p.code, p.name, p.category_id, c.name as category_name, p.unit_id, u.code as unit_code, "
        "u.name as unit_name, p.vat_rate, p.purchase_price, p.sale_price, p.min_stock_level, "
        "(SELECT COALESCE(ws.quantity, 0.0) FROM warehouse_stocks ws WHERE ws.product_id = p.id AND "
        "ws.warehouse_id = ?) as stock_qty, (SELECT GROUP_CONCAT(b.barcode, ',') FROM barcodes b WHERE "
        "b.variant_id = p.id) as barcodes_str, p.is_active FROM products p LEFT JOIN categories c ON "
        "p.category_id = c.id LEFT JOIN units u ON p.unit_id = u.id WHERE p.is_active = ? "
        "ORDER BY p.name ASC LIMIT ? OFFSET ?");
    // The warehouse comes first because its placeholder stands in the select list, ahead of the
    // one in WHERE.
    if (!page || !page->bind_all("wh-01", std::int64_t{1}, std::int64_t{250}, offset)) return st.SkipWithError("p");
    std::size_t bytes = 0;
    while (page->step().value_or(false)) {
      // The 15 follows the select list above. Summing the sizes gives the column reads a result
      // that is used.
      for (int col = 0; col < 15; ++col) bytes += page->get_text(col).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_BatchRoute(benchmark::State& st) {
  if (!catalog().ok) return st.SkipWithError("catalog");
  for (auto _ : st) {
    // The answer must be 200 even though a third of the codes are unknown.
    auto r = serve("POST", "/api/v1/warehouse/wh-01/batch", catalog().batch_body);
    if (r.status != 200) return st.SkipWithError("status");
    benchmark::DoNotOptimize(r.body.data());
  }
}

// The same rows read by one prepared statement per barcode.
void BM_BatchBare(benchmark::State& st) {
  if (!catalog().ok) return st.SkipWithError("catalog");
  auto conn = catalog().state.reads->db().read();
  if (!conn) return st.SkipWithError("pool");
  std::vector<std::string> codes;
  for (int i = 0; i < kBatch; ++i) {
    codes.push_back(i % 3 == 2 ? fmt::format("000{:010}", i)
                               : bench::api_product_barcode((i * 7) % bench::kApiProducts));
  }
  for (auto _ : st) {
    auto stmt = conn->get().prepare_cached(
        "SELECT b.barcode, p.id, p.code, p.name, c.name, u.code, p.vat_rate, p.purchase_price, p.sale_price, "
        "p.min_stock_level, COALESCE(ws.quantity, 0.0), COALESCE(p.updated_at, ws.updated_at, p.created_at) "
        "FROM barcodes b JOIN products p ON b.variant_id = p.id LEFT JOIN categories c ON p.category_id = c.id "
        "LEFT JOIN units u ON p.unit_id = u.id LEFT JOIN warehouse_stocks ws ON p.id = ws.product_id AND "
        "ws.warehouse_id = ?1 WHERE p.is_active = 1 AND b.barcode = ?2");
    if (!stmt) return st.SkipWithError("prepare");
    std::size_t found = 0;
    for (const auto& code : codes) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      stmt->reset();
      if (!stmt->bind_all("wh-01", code)) return st.SkipWithError("bind");
      // An unknown barcode yields no row, so its lookup costs time but adds nothing to found.
      while (stmt->step().value_or(false)) {
        for (int col = 0; col < 12; ++col) found += stmt->get_text(col).size();
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

// Arg is the page number and becomes part of the name, as in BM_ProductsRoute/150, which main()
// looks up. Both sides of a ratio need the same Unit, since the times are stored in the run's own
// unit.
BENCHMARK(BM_ProductsRoute)->Arg(1)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsBare)->Arg(1)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchBare)->Unit(benchmark::kMillisecond);

// Collects real time per iteration by name for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // Aggregates and failed runs are left out; a later run of the same name replaces the earlier
      // time.
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Divides the route's time by the bare one: 3 ms against 2 ms prints 1.50x. A side that failed
  // or was filtered out has no entry, which gives "no result" and false.
  bool ratio(const char* name, const std::string& ours, const std::string& bare) const {
    auto a = times_.find(ours);
    auto b = times_.find(bare);
    if (a == times_.end() || b == times_.end() || b->second <= 0) {
      std::printf("%-48s no result\n", name);
      return false;
    }
    std::printf("%-48s %6.2fx\n", name, a->second / b->second);
    return true;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::puts("ratio (route in process / bare queries of the same rows)");
  bool ok = reporter.ratio("/products, page 1 of 250, 50 000 products", "BM_ProductsRoute/1", "BM_ProductsBare/1");
  // ratio() stands left of && so that its line is printed even after an earlier one had no result.
  ok = reporter.ratio("/products, page 150 of 250, 50 000 products", "BM_ProductsRoute/150", "BM_ProductsBare/150") && ok;
  ok = reporter.ratio("batch of 1 000 barcodes", "BM_BatchRoute", "BM_BatchBare") && ok;
  benchmark::Shutdown();
  // The exit code tells only whether each ratio could be formed; no limit is set on its size.
  return ok ? 0 : 1;
}
