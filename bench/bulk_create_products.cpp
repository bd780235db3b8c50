// erp_bulk_create_products with 10 000 product rows, called as the pages call
// it (JSON arguments in through the dispatcher to a task thread, JSON result
// out; writer jobs of up to 500 rows with per-row checks, savepoints,
// lookups, product, stock row and barcode), against the bare limit: the same
// rows inserted with three prepared statements in one transaction at
// synchronous=FULL, into a file of their own beside the program's, migrated
// alike but without any of the program's triggers (its kept counts, search
// marks and dashboard figures). The job alone is measured too. Each import starts
// from an empty catalog whose dashboard has been read, as in a shop whose
// back office looks at it (the writer keeps its stock figures through the
// import), and the three take turns.
//
// A check rides along: ten imports of 100 000 rows without ids or codes,
// each of which must keep every row (its ids, codes and stock row ids are
// all drawn under one second).
//
// Imports of rows without ids or codes, their ids and stock codes generated,
// through the command at 10 000 and at 100 000 rows and the bare inserts at
// 100 000 (with ids and codes made by counting), taking turns: the import
// must cost as much per row at 100 000 as at 10 000, stay near the bare
// inserts, and give no generated code a clash suffix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <fmt/format.h>

#include "catalog/bulk_import.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "json/json.hpp"
#include "bench_report.hpp"
#include "platform/clock.hpp"

namespace {
using namespace pelvaro;

constexpr int kRows = 10'000;
constexpr int kLargeRows = 100'000;
constexpr int kLargeImports = 10;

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

constexpr const char* kClearCatalog = "DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM products;";

void clear_catalog(const db::DbState& state) {
  (void)state.write([](db::Connection& c) { return c.exec(kClearCatalog); });
}

// The dashboard read, so that the writer keeps its stock figures from now on.
void read_dashboard();

// The same rows, the same columns, no checks or lookups; a row without an
// id or a code gets one made from its number.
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
  std::uint32_t n = 0;
  std::string made_id;
  for (const auto& p : input) {
    if (!p.id) made_id = fmt::format("prod-{}-{:08x}", now, n);
    const std::string& id = p.id ? *p.id : made_id;
    const std::string code =
        p.code.empty() ? fmt::format("URN-{}-{:04X}", (now + (n >> 16)) % 10000, n & 0xFFFF) : p.code;
    TRY_VOID(product.bind_all(id, p.product_type, code, p.name, p.category_id, p.brand_id, p.unit_id, p.vat_rate,
                              p.purchase_price, p.sale_price, p.min_stock_level, now));
    TRY_VOID(product.run());
    product.reset();
    // The row's own number in the id's random place: no draw, no clash.
    TRY_VOID(stock.bind_all(fmt::format("ws-{}-{:08x}", now, n++), "wh-01", id, p.initial_stock.value_or(0.0),
                            now));
    TRY_VOID(stock.run());
    stock.reset();
    for (const auto& b : p.barcodes) {
      TRY_VOID(barcode.bind_all(b, id, now));
      TRY_VOID(barcode.run());
      barcode.reset();
    }
  }
  return tx.commit();
}

// Rows that leave the id, the stock code and every stock row id to the import.
std::vector<CreateProductPayload> rows_without_ids(int count = kLargeRows) {
  std::vector<CreateProductPayload> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    CreateProductPayload& p = out[i];
    p.product_type = "SIMPLE";
    p.name = fmt::format("Toplu {}", i);
    p.unit_id = "unit-adet";
    p.vat_rate = 1000;
    p.sale_price = 2000 + i;
    p.barcodes = {fmt::format("3{:012}", i)};
    p.initial_stock = 1;
  }
  return out;
}

// Every trigger of the bare file: the bare limit keeps no figure.
bool drop_triggers(db::Connection& c) {
  std::vector<std::string> names;
  auto st = c.prepare("SELECT name FROM sqlite_schema WHERE type = 'trigger'");
  if (!st) return false;
  while (true) {
    auto row = st->step();
    if (!row) return false;
    if (!*row) break;
    names.push_back(st->get_text(0));
  }
  st->reset();
  for (const std::string& name : names) {
    if (!c.exec(fmt::format("DROP TRIGGER \"{}\"", name))) return false;
  }
  return true;
}

struct Bench {
  std::unique_ptr<core::Core> core;
  std::optional<db::Connection> bare;  // the bare inserts' own file and connection
  core::HeadlessApp app;
  std::vector<CreateProductPayload> input = rows();
  std::string args = "{\"products\":" + json::to_json(input) + "}";
  Bench() {
    core::StartOptions options;
    options.db_path = temp_db("bulk-create.db");
    options.background_services = false;
    auto started = core::Core::start(options);
    if (!started) return;
    const std::string bare_path = temp_db("bulk-create-bare.db");
    {
      auto migrated = db::open_database(bare_path);
      if (!migrated) return;
      migrated->close();
    }
    auto conn = db::Connection::open(bare_path);
    if (!conn || !db::apply_connection_pragmas(*conn, db::Durability::Full) || !drop_triggers(*conn)) return;
    core = std::move(*started);
    bare = std::move(*conn);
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

// The three roads take turns, one import each, for kRounds rounds, so that a
// busy spell of a shared machine falls on all of them instead of on
// whichever ran then; each is judged by its median import.
constexpr int kRounds = 9;
std::map<std::string, std::vector<double>> g_seconds;

void read_dashboard() { (void)bench().core->call("erp_get_dashboard_metrics", "{}", &bench().app); }

// Each road empties the catalog on the connection it writes with, so that
// both start with the same pages in their cache.
template <class F>
[[nodiscard]] std::string timed_import(const char* road, F&& import) {
  if (std::string_view(road).starts_with("bare")) {
    (void)bench().bare->exec(kClearCatalog);
  } else {
    clear_catalog(bench().db());
    read_dashboard();
  }
  const auto start = std::chrono::steady_clock::now();
  std::string why = import();
  g_seconds[road].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return why;
}

// The command as the window sends it: through the dispatcher to a task
// thread (which runs the import's chunk jobs itself while the writer is
// idle), the answer awaited.
core::Outcome dispatched(std::string_view name, std::string args) {
  auto& b = bench();
  std::promise<core::Outcome> done;
  auto answered = done.get_future();
  core::Reply reply{[&done](std::string json) { done.set_value(std::move(json)); },
                    [&done](std::string error) { done.set_value(std::unexpected(std::move(error))); }};
  if (!b.core->dispatcher().dispatch(name, core::Payload{std::move(args), false}, &b.app, std::move(reply))) {
    return std::unexpected(std::string("no such command"));
  }
  return answered.get();
}

// The call's text is handed over as the pages hand theirs, copied before
// the clock starts.
std::string command_import(std::string args) {
  auto r = dispatched("erp_bulk_create_products", std::move(args));
  if (!r) return r.error();
  if (r->rfind("{\"success_count\":10000,", 0) != 0) return r->substr(0, 200);
  return {};
}

// The job alone, on a task thread as the command runs it.
std::string job_import(std::vector<CreateProductPayload> input) {
  std::promise<std::string> done;
  auto answered = done.get_future();
  bench().core->tasks().spawn([&done, input = std::move(input)]() mutable {
    auto r = catalog::write_product_rows(bench().db(), std::move(input));
    if (!r) return done.set_value(r.error().display());
    if (r->success_count != kRows) return done.set_value(r->errors.empty() ? "short" : r->errors[0]);
    done.set_value({});
  });
  return answered.get();
}

std::string bare_import() {
  auto& b = bench();
  auto r = bare_insert(*b.bare, b.input);
  return r ? std::string() : r.error().display();
}

void BM_ImportsInTurns(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      auto input = b.input;  // copied before the clock starts
      std::string why = timed_import("command", [args = b.args]() mutable { return command_import(std::move(args)); });
      if (why.empty()) why = timed_import("job", [&] { return job_import(std::move(input)); });
      if (why.empty()) why = timed_import("bare", bare_import);
      if (!why.empty()) return state.SkipWithError(why.c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRounds * 3 * kRows);
}

void BM_Import100kKeepsEveryRow(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  const auto input = rows_without_ids();
  for (auto _ : state) {
    state.PauseTiming();
    clear_catalog(b.db());
    auto rows = input;
    state.ResumeTiming();
    auto r = catalog::write_product_rows(b.db(), std::move(rows));
    state.PauseTiming();
    if (!r) return state.SkipWithError(r.error().display().c_str());
    if (!r->errors.empty()) return state.SkipWithError(r->errors[0].c_str());
    auto kept = b.db().write([](db::Connection& c) -> db::DbResult<std::int64_t> {
      auto st = TRY(c.prepare("SELECT (SELECT COUNT(*) FROM products) + (SELECT COUNT(*) FROM warehouse_stocks)"));
      TRY(st.step());
      return st.get_int64(0);
    });
    if (r->success_count != kLargeRows || !kept || *kept != 2 * kLargeRows) {
      return state.SkipWithError(fmt::format("rows lost: {} answered, {} products and stock rows kept",
                                             r->success_count, kept ? *kept : -1)
                                     .c_str());
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLargeRows);
}

// Imports whose ids and codes are generated, at both sizes, and the bare
// inserts of the larger one, taking turns; the larger import and the bare
// inserts swap places every other round.
constexpr int kGeneratedRounds = 5;

struct GeneratedImport {
  std::vector<CreateProductPayload> rows;
  std::string args;
  explicit GeneratedImport(int count)
      : rows(rows_without_ids(count)), args("{\"products\":" + json::to_json(rows) + "}") {}
};

// The command's import of `args`, copied before the clock starts: empty
// when all `rows` rows were kept.
std::string generated_command_import(std::string args, std::size_t rows) {
  auto r = dispatched("erp_bulk_create_products", std::move(args));
  if (!r) return r.error();
  if (r->rfind(fmt::format("{{\"success_count\":{},", rows), 0) != 0) return r->substr(0, 200);
  return {};
}

std::string check_generated_codes(std::size_t rows) {
  auto found = bench().db().write([](db::Connection& c) -> db::DbResult<std::pair<std::int64_t, std::int64_t>> {
    auto st = TRY(c.prepare(
        "SELECT COUNT(DISTINCT code), COUNT(*) FILTER (WHERE code GLOB 'URN-*-*-*' OR code NOT GLOB "
        "'URN-*-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]') FROM products"));
    TRY(st.step());
    return std::pair{st.get_int64(0), st.get_int64(1)};
  });
  if (!found) return found.error().display();
  if (found->first != static_cast<std::int64_t>(rows)) return fmt::format("{} distinct codes", found->first);
  if (found->second != 0) return fmt::format("{} codes with a clash suffix", found->second);
  return {};
}

void BM_GeneratedCodesInTurns(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  const GeneratedImport small(kRows), large(kLargeRows);
  for (auto _ : state) {
    for (int round = 0; round < kGeneratedRounds; ++round) {
      auto bare = [&] {
        return timed_import("bare/100000", [&] {
          auto r = bare_insert(*b.bare, large.rows);
          return r ? std::string() : r.error().display();
        });
      };
      const bool bare_first = round % 2 == 1;
      std::string why = bare_first ? bare() : std::string();
      if (why.empty()) why = timed_import("generated/10000", [&, args = small.args]() mutable {
          return generated_command_import(std::move(args), small.rows.size());
        });
      if (why.empty()) why = check_generated_codes(small.rows.size());
      if (why.empty()) why = timed_import("generated/100000", [&, args = large.args]() mutable {
          return generated_command_import(std::move(args), large.rows.size());
        });
      if (why.empty()) why = check_generated_codes(large.rows.size());
      if (why.empty() && !bare_first) why = bare();
      if (!why.empty()) return state.SkipWithError(why.c_str());
    }
  }
}

BENCHMARK(BM_ImportsInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GeneratedCodesInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Import100kKeepsEveryRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kLargeImports);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  const double command = benchmarks::median(g_seconds["command"]), job = benchmarks::median(g_seconds["job"]),
               bare = benchmarks::median(g_seconds["bare"]);
  std::printf("median import of %d rows: command %.1f ms, job %.1f ms, bare %.1f ms\n", kRows, command * 1e3,
              job * 1e3, bare * 1e3);
  report.ratio("erp_bulk_create_products command / bare prepared inserts (10000 rows)", command, bare, 1.5);
  report.ratio("import job alone / bare prepared inserts (10000 rows)", job, bare, 1.5);
  const double generated_small = benchmarks::median(g_seconds["generated/10000"]),
               generated_large = benchmarks::median(g_seconds["generated/100000"]),
               bare_large = benchmarks::median(g_seconds["bare/100000"]);
  std::printf("median import with generated ids and codes: %.1f ms (%d rows), %.1f ms (%d rows); bare %.1f ms\n",
              generated_small * 1e3, kRows, generated_large * 1e3, kLargeRows, bare_large * 1e3);
  report.ratio("erp_bulk_create_products per row, 100000 rows / 10000 (codes generated)", generated_large / kLargeRows,
               generated_small / kRows, 1.3);
  report.ratio("erp_bulk_create_products / bare prepared inserts (100000 rows, codes generated)", generated_large,
               bare_large, 1.5);
  if (report.seconds("BM_Import100k") > 0) {
    std::printf("check: %d imports of %d rows kept every row\n", kLargeImports, kLargeRows);
  } else {
    report.fail("check: 100000-row imports");
  }
  return report.finish();
}
