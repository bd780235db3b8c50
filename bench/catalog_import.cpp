// The catalog snapshot merge with 100 000 models, 1 000 000 variants and
// 1 000 000 barcodes: our path (schema check, integrity check, distrusting
// settings, the three upserts in one transaction, DETACH) against a bare
// INSERT … SELECT of the same columns over the same ATTACH, each into an empty
// catalog of a fresh database opened as the writer opens it. A re-import of
// the same snapshot over the catalog it made is measured too. The snapshot
// file is built once in the temporary folder and reused by later runs.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_report.hpp"
#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "sync/catalog_merge.hpp"
#include "sync/catalog_package.hpp"

namespace {
using namespace pelvaro;

constexpr std::int64_t kModels = 100'000;
constexpr std::int64_t kVariants = 1'000'000;

std::filesystem::path bench_dir() {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

void remove_db(const std::filesystem::path& p) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(p.string() + suffix);
}

// Ten variants a model, one barcode a variant; rows in key order, generated
// by SQLite itself.
constexpr std::string_view kFill = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)
INSERT INTO product_templates
SELECT printf('tmpl-%06d', i), printf('MDL-%06d', i), printf('Model %d', i), 'Marka', '2026', 50000 + i % 100,
       1000, '["Renk","Beden"]', 1700000000 FROM n;
)sql";
constexpr std::string_view kFillVariants = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)
INSERT INTO product_variants
SELECT printf('var-%07d', i), printf('tmpl-%06d', (i - 1) / 10 + 1), printf('SKU-%07d', i),
       '{"Renk":"Siyah","Beden":"M"}', 20000, NULL, i % 50, 1700000000 FROM n;
)sql";
constexpr std::string_view kFillBarcodes = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)
INSERT INTO barcodes SELECT printf('869%010d', i), printf('var-%07d', i), 1700000000 FROM n;
)sql";

db::DbResult<void> run_with(db::Connection& c, std::string_view sql, std::int64_t n) {
  auto st = TRY(c.prepare(sql));
  TRY_VOID(st.bind_all(n));
  return st.run();
}

db::DbResult<std::int64_t> count_variants(db::Connection& c) {
  auto st = TRY(c.prepare("SELECT COUNT(*) FROM product_variants"));
  if (!TRY(st.step())) return 0;
  return st.get_int64(0);
}

// The snapshot file, made when missing or incomplete.
db::DbResult<std::filesystem::path> snapshot() {
  const auto path = bench_dir() / "catalog-snapshot-1m.sqlite";
  if (std::filesystem::exists(path)) {
    auto c = TRY(db::Connection::open(path.string()));
    if (auto n = count_variants(c); n && *n == kVariants) return path;
  }
  remove_db(path);
  std::fprintf(stderr, "building the snapshot file (%lld variants)...\n", static_cast<long long>(kVariants));
  auto c = TRY(db::Connection::open(path.string()));
  TRY_VOID(c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"));
  TRY_VOID(c.exec(sync::catalog_package_schema()));
  auto tx = TRY(db::Transaction::begin(c));
  TRY_VOID(run_with(c, kFill, kModels));
  TRY_VOID(run_with(c, kFillVariants, kVariants));
  TRY_VOID(run_with(c, kFillBarcodes, kVariants));
  TRY_VOID(tx.commit());
  return path;
}

// An empty catalog in a fresh file, opened as the writer opens its own. The
// previous target is closed first (its closing checkpoint is not measured).
db::DbResult<void> fresh_target(std::optional<db::Connection>& target) {
  target.reset();
  const auto path = bench_dir() / "catalog-import-target.db";
  remove_db(path);
  auto c = TRY(db::Connection::open(path.string()));
  TRY_VOID(db::apply_connection_pragmas(c));
  TRY_VOID(db::run_migrations(c));
  target.emplace(std::move(c));
  return {};
}

constexpr std::string_view kBareCopies =
    "INSERT INTO main.product_templates (id, model_code, name, brand, season, base_price, tax_rate, attributes, "
    "created_at) SELECT id, model_code, name, brand, season, base_price, tax_rate, attributes, created_at "
    "FROM temp_snapshot.product_templates;"
    "INSERT INTO main.product_variants (id, template_id, sku, attribute_values, cost_price, price_override, "
    "stock_quantity, created_at) SELECT id, template_id, sku, attribute_values, cost_price, price_override, "
    "stock_quantity, created_at FROM temp_snapshot.product_variants;"
    "INSERT INTO main.barcodes (barcode, variant_id, created_at) SELECT barcode, variant_id, created_at "
    "FROM temp_snapshot.barcodes;";

db::DbResult<void> bare_copy(db::Connection& c, const std::filesystem::path& file) {
  {
    auto attach = TRY(c.prepare("ATTACH DATABASE ?1 AS temp_snapshot;"));
    TRY_VOID(attach.bind_all(file.string()));
    TRY_VOID(attach.run());
  }
  auto copied = [&]() -> db::DbResult<void> {
    auto tx = TRY(db::Transaction::begin(c));
    TRY_VOID(c.exec(kBareCopies));
    return tx.commit();
  }();
  (void)c.exec("DETACH DATABASE temp_snapshot;");
  return copied;
}

bool counts_right(const sync::CatalogCounts& n) {
  return n.templates == static_cast<std::uint64_t>(kModels) && n.variants == static_cast<std::uint64_t>(kVariants) &&
         n.barcodes == static_cast<std::uint64_t>(kVariants);
}

// Each iteration: a fresh target (not measured), `prepare` on it (not
// measured), then `measured` on it.
template <class Prepare, class Measured>
void run_into_fresh_targets(benchmark::State& state, Prepare prepare, Measured measured) {
  auto file = snapshot();
  if (!file) return state.SkipWithError(file.error().display().c_str());
  std::optional<db::Connection> c;
  for (auto _ : state) {
    state.PauseTiming();
    if (auto made = fresh_target(c); !made) return state.SkipWithError(made.error().display().c_str());
    if (auto ready = prepare(*c, *file); !ready) return state.SkipWithError(ready.error().display().c_str());
    state.ResumeTiming();
    if (auto r = measured(*c, *file); !r) return state.SkipWithError(r.error().display().c_str());
  }
  state.SetItemsProcessed(state.iterations() * (kModels + 2 * kVariants));
}

// Our merge, with its counts checked against the snapshot's rows.
db::DbResult<void> merge(db::Connection& c, const std::filesystem::path& file) {
  auto n = TRY(sync::merge_catalog_snapshot(c, file));
  if (!counts_right(n)) return std::unexpected(db::DbError::internal("counts differ from the snapshot's rows"));
  return {};
}

void BM_Reimport(benchmark::State& state) { run_into_fresh_targets(state, merge, merge); }

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The merge and the bare copy take turns, each into a fresh target (made
// outside the clock); each side's median, in wall-clock and thread CPU time.
constexpr int kTurns = 3;
std::map<std::string, std::vector<double>> g_seconds;

void BM_MergeAndBareInTurns(benchmark::State& state) {
  auto file = snapshot();
  if (!file) return state.SkipWithError(file.error().display().c_str());
  std::optional<db::Connection> c;
  using Road = db::DbResult<void> (*)(db::Connection&, const std::filesystem::path&);
  const std::pair<const char*, Road> roads[] = {{"merge", merge}, {"bare", bare_copy}};
  for (auto _ : state) {
    for (int turn = 0; turn < kTurns; ++turn) {
      for (const auto& [name, road] : roads) {
        state.PauseTiming();
        if (auto made = fresh_target(c); !made) return state.SkipWithError(made.error().display().c_str());
        state.ResumeTiming();
        const double cpu = thread_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        if (auto r = road(*c, *file); !r) return state.SkipWithError(r.error().display().c_str());
        g_seconds[name].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        g_seconds[std::string(name) + "/cpu"].push_back(thread_cpu_seconds() - cpu);
      }
    }
  }
}

BENCHMARK(BM_MergeAndBareInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Reimport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pelvaro::benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  using pelvaro::benchmarks::median;
  const double bare = median(g_seconds["bare"]);
  report.ratio("catalog merge / bare INSERT ... SELECT (100000 models, 1000000 variants, in turns)",
               median(g_seconds["merge"]), bare, 1.5);
  report.ratio("the same in CPU time of the merging thread", median(g_seconds["merge/cpu"]),
               median(g_seconds["bare/cpu"]));
  report.ratio("re-import over the catalog it made / bare INSERT ... SELECT into an empty one",
               report.seconds("BM_Reimport"), bare);
  remove_db(bench_dir() / "catalog-import-target.db");
  return report.finish();
}
