// erp_bulk_create_products with 10 000 product rows, called as the pages call
// it (JSON arguments in, JSON result out; one writer job with per-row checks,
// savepoint, lookups, product, stock row and barcode), against the same rows
// inserted with three prepared statements in one transaction on the same
// writer. The job alone is measured too. Each iteration starts from an empty
// catalog.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fmt/format.h>

#include "catalog/bulk_import.hpp"
#include "catalog/catalog_ids.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/database.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "json/json.hpp"
#include "platform/clock.hpp"

namespace {
using namespace pelvaro;

constexpr int kRows = 10'000;

std::string temp_db(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  return path.string();
}

std::vector<CreateProductPayload> rows() {
  std::vector<CreateProductPayload> out;
  out.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    CreateProductPayload p;
    p.id = fmt::format("bench-{}", i);
    p.product_type = "SIMPLE";
    p.code = fmt::format("K-{:05}", i);
    p.name = fmt::format("Ürün {}", i);
    p.category_id = "cat-tekstil";
    p.unit_id = "unit-adet";
    p.vat_rate = 1000;
    p.purchase_price = 1000 + i;
    p.sale_price = 2000 + i;
    p.min_stock_level = 1;
    p.barcodes = {fmt::format("2{:012}", i)};
    p.initial_stock = i % 50;
    out.push_back(std::move(p));
  }
  return out;
}

void clear_catalog(const db::DbState& state) {
  (void)state.write([](db::Connection& c) { return c.exec("DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM products;"); });
}

// The same rows, the same columns, no checks or lookups.
db::DbResult<void> bare_insert(db::Connection& c, const std::vector<CreateProductPayload>& input) {
  auto tx = TRY(db::Transaction::begin(c));
  const std::int64_t now = platform::unix_now();
  auto product = TRY(c.prepare(
      "INSERT INTO products (id, product_type, code, name, category_id, brand_id, unit_id, vat_rate, purchase_price, "
      "sale_price, min_stock_level, has_variants, is_active, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, 1, ?12, ?12)"));
  auto stock = TRY(c.prepare(
      "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
      "VALUES (?1, ?2, ?3, NULL, ?4, ?5)"));
  auto barcode = TRY(c.prepare("INSERT OR IGNORE INTO barcodes (barcode, variant_id, created_at) VALUES (?1, ?2, ?3)"));
  for (const auto& p : input) {
    TRY_VOID(product.bind_all(*p.id, p.product_type, p.code, p.name, p.category_id, p.brand_id, p.unit_id, p.vat_rate,
                              p.purchase_price, p.sale_price, p.min_stock_level, now));
    TRY_VOID(product.run());
    product.reset();
    TRY_VOID(stock.bind_all(catalog::timed_stock_row_id(now), "wh-01", *p.id, p.initial_stock.value_or(0.0), now));
    TRY_VOID(stock.run());
    stock.reset();
    for (const auto& b : p.barcodes) {
      TRY_VOID(barcode.bind_all(b, *p.id, now));
      TRY_VOID(barcode.run());
      barcode.reset();
    }
  }
  return tx.commit();
}

struct Bench {
  std::unique_ptr<core::Core> core;
  core::HeadlessApp app;
  std::vector<CreateProductPayload> input = rows();
  std::string args = "{\"products\":" + json::to_json(input) + "}";
  Bench() {
    core::StartOptions options;
    options.db_path = temp_db("bulk-create.db");
    options.background_services = false;
    auto started = core::Core::start(options);
    if (started) core = std::move(*started);
  }
  ~Bench() {
    if (core) core->shutdown();
  }
  const db::DbState& db() const { return core->db(); }
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_Command(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  for (auto _ : state) {
    state.PauseTiming();
    clear_catalog(b.db());
    state.ResumeTiming();
    auto r = b.core->call("erp_bulk_create_products", b.args, &b.app);
    if (!r) return state.SkipWithError(r.error().c_str());
    if (r->rfind("{\"success_count\":10000,", 0) != 0) return state.SkipWithError(r->substr(0, 200).c_str());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Job(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  for (auto _ : state) {
    state.PauseTiming();
    clear_catalog(b.db());
    auto input = b.input;
    state.ResumeTiming();
    auto r = catalog::bulk_create_products(b.db(), std::move(input));
    if (!r) return state.SkipWithError(r.error().display().c_str());
    if (r->success_count != kRows) return state.SkipWithError(r->errors.empty() ? "short" : r->errors[0].c_str());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BarePreparedInserts(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  for (auto _ : state) {
    state.PauseTiming();
    clear_catalog(b.db());
    state.ResumeTiming();
    auto r = b.db().write([&](db::Connection& c) { return bare_insert(c, b.input); });
    if (!r) return state.SkipWithError(r.error().display().c_str());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_Command)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Job)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Collector : benchmark::ConsoleReporter {
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const auto& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
      ConsoleReporter::ReportRuns(runs);
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto get = [&](const char* prefix) {
    for (auto& [k, v] : reporter.ns)
      if (k.rfind(prefix, 0) == 0) return v;
    return 0.0;
  };
  const double command = get("BM_Command"), job = get("BM_Job"), bare = get("BM_BarePreparedInserts");
  if (command > 0 && bare > 0) {
    std::printf("ratio erp_bulk_create_products command/bare inserts (10000 rows): %.2f\n", command / bare);
    std::printf("ratio import job alone/bare inserts (10000 rows): %.2f\n", job / bare);
  }
  return 0;
}
