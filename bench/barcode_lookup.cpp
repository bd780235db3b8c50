// The till's scan and the back-office product list on a large catalog
// (100 000 simple products, 30 000 models with 300 000 variants, 400 000
// barcodes, 150 000 stock rows), each measured through the dispatcher
// against the bare read of the same rows on one connection:
//   lookup_barcode   vs the primary-key read of the variant row, timed in
//                    alternating blocks within one benchmark;
//   erp_list_units   vs the same read and answer on the caller's thread (the
//                    dispatcher's own trip, compared at the median);
//   erp_list_products vs a plain SELECT of the products' columns, and its
//                    peak memory against the size of its answer (the growth
//                    of the process's resident high-water mark during one
//                    call), the same through pelvaro-cli (the process's
//                    peak resident size against what it printed), and the
//                    temporary B-trees of its plan.
// The file is built once in the temporary folder and reused by later runs.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <csignal>
#include <set>
#include <thread>

#include "bench_report.hpp"
#include "catalog/catalog_listings.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"
#include "json/json.hpp"
#include "queries/product_list_query.hpp"
#include "sales/cart_variant_lookup.hpp"
#include "sales/generic_model.hpp"

namespace {
using namespace pelvaro;

constexpr int kProducts = 100'000;
constexpr int kModels = 30'000;
constexpr int kVariantsPerModel = 10;
constexpr int kVariants = kModels * kVariantsPerModel;

std::string variant_id(int i) { return fmt::format("var-{:06}", i); }
std::string variant_barcode(int i) { return fmt::format("2{:012}", i); }
std::string product_barcode(int i) { return fmt::format("869{:010}", i); }

db::DbResult<void> fill(db::Connection& c) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  auto run = [&](std::string_view sql, auto&&... args) -> db::DbResult<void> {
    auto st = c.prepare_cached(sql);
    if (!st) return std::unexpected(st.error());
    if (auto b = st->bind_all(args...); !b) return b;
    return st->run();
  };
  for (int i = 0; i < kProducts; ++i) {
    auto id = fmt::format("prd-{:06}", i);
    if (auto r = run("INSERT INTO products (id, product_type, code, name, category_id, brand_id, unit_id, vat_rate, "
                     "purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at, updated_at) "
                     "VALUES (?1, 'SIMPLE', ?2, ?3, 'cat-tekstil', 'brand-genel', 'unit-adet', 1000, 5000, 9900, "
                     "2.0, 0, 1, ?4, NULL)",
                     id, fmt::format("STK-{:06}", i), fmt::format("Ürün {}", i), std::int64_t{1'700'000'000 + i});
        !r)
      return r;
    if (auto r = run("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES (?1, ?2, 1700000000)",
                     product_barcode(i), id);
        !r)
      return r;
    if (auto r = run("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                     "VALUES (?1, 'wh-01', ?2, NULL, 5.0, 1700000000)",
                     fmt::format("ws1-{:06}", i), id);
        !r)
      return r;
    if (i % 2 == 0) {
      if (auto r = run("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                       "VALUES (?1, 'wh-02', ?2, NULL, 2.5, 1700000100)",
                       fmt::format("ws2-{:06}", i), id);
          !r)
        return r;
    }
  }
  for (int m = 0; m < kModels; ++m) {
    auto tid = fmt::format("tpl-{:05}", m);
    if (auto r = run("INSERT INTO product_templates (id, model_code, name, brand, season, base_price, tax_rate, "
                     "attributes, created_at) VALUES (?1, ?2, ?3, 'Pelvaro', '2026 Yaz', 49900, 1000, '[]', 1700000000)",
                     tid, fmt::format("MDL-{:05}", m), fmt::format("Model {}", m));
        !r)
      return r;
    for (int k = 0; k < kVariantsPerModel; ++k) {
      int i = m * kVariantsPerModel + k;
      if (auto r = run("INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, "
                       "price_override, stock_quantity, created_at) VALUES (?1, ?2, ?3, "
                       "'{\"Renk\":\"Siyah\",\"Beden\":\"M\"}', 20000, NULL, 7, 1700000000)",
                       variant_id(i), tid, fmt::format("MDL-{:05}-{:02}", m, k));
          !r)
        return r;
      if (auto r = run("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES (?1, ?2, 1700000000)",
                       variant_barcode(i), variant_id(i));
          !r)
        return r;
    }
  }
  return tx->commit();
}

std::string catalog_path() {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  return (dir / "catalog-lookup.db").string();
}

std::string catalog_file() {
  auto path = catalog_path();
  {
    auto opened = db::open_database(path);  // migrates a new or older file
    if (!opened) return {};
    opened->close();
  }
  auto conn = db::Connection::open(path);
  if (!conn || !db::apply_connection_pragmas(*conn)) return {};
  auto count = conn->prepare("SELECT (SELECT COUNT(*) FROM barcodes), (SELECT COUNT(*) FROM products)");
  if (!count || !count->step().value_or(false)) return {};
  if (count->get_int64(0) != kProducts + kVariants || count->get_int64(1) != kProducts) {
    count = {};
    if (!conn->exec("DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM product_variants; "
                    "DELETE FROM product_templates; DELETE FROM products;") ||
        !fill(*conn) || !conn->exec("PRAGMA wal_checkpoint(TRUNCATE)")) {
      return {};
    }
  }
  return path;
}

struct Bench {
  std::string path;
  std::unique_ptr<core::Core> core;
  core::HeadlessApp app;
  // The share of the catalog file found in the system's page cache before
  // the program opened it, and the least before a lookup benchmark
  // (negative: not looked at).
  double cached_at_start = -1;
  double least_cached = -1;
};

// The share of a file's pages that sit in the system's page cache.
std::optional<double> cached_share(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return std::nullopt;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  const bool read = ::mincore(map, size, resident.data()) == 0;
  ::munmap(map, size);
  if (!read) return std::nullopt;
  const auto in_memory = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; });
  return static_cast<double>(in_memory) / static_cast<double>(resident.size());
}

// Reads the file through once, so that its pages come from memory. A busy
// machine's builds push a file that has not been read for a while out of
// the page cache, and the first lookups then wait for the disk: a run of
// 1 024 of them took 0.7-1.2 s instead of 30 ms, and the benchmark counted
// that one slow run (its only iteration) as the lookup's cost.
void read_through(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
  }
}

Bench& bench() {
  static Bench b;
  static bool started = [] {
    b.cached_at_start = cached_share(catalog_path()).value_or(-1);
    b.path = catalog_file();
    if (b.path.empty()) return false;
    core::StartOptions options;
    options.db_path = b.path;
    options.background_services = false;
    if (auto c = core::Core::start(options)) b.core = std::move(*c);
    return b.core != nullptr;
  }();
  (void)started;
  return b;
}

constexpr std::size_t kCodes = 4096;
// One pass over each side's codes.
constexpr std::size_t kWarmUpCalls = kCodes;

std::vector<std::string> shuffled_codes(std::string (*code)(int), int n) {
  std::vector<std::string> codes;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, n - 1);
  for (std::size_t i = 0; i < kCodes; ++i) codes.push_back(code(pick(rng)));
  return codes;
}

// The primary-key read of a variant row: the lookups' baseline.
class PrimaryKeyRead {
 public:
  PrimaryKeyRead() : ids_(shuffled_codes(variant_id, kVariants)) {}
  bool operator()(db::Connection& conn) {
    auto st = conn.prepare_cached(
        "SELECT id, template_id, sku, attribute_values, cost_price, price_override, stock_quantity "
        "FROM product_variants WHERE id = ?1");
    if (!st || !st->bind_all(ids_[i_++ % ids_.size()]) || !st->step().value_or(false)) return false;
    std::string id = st->get_text(0), tpl = st->get_text(1), sku = st->get_text(2), attrs = st->get_text(3);
    std::int64_t cost = st->get_int64(4), stock = st->get_int64(6);
    benchmark::DoNotOptimize(id);
    benchmark::DoNotOptimize(tpl);
    benchmark::DoNotOptimize(sku);
    benchmark::DoNotOptimize(attrs);
    benchmark::DoNotOptimize(cost + stock);
    return true;
  }

 private:
  std::vector<std::string> ids_;
  std::size_t i_ = 0;
};

// Each lookup benchmark times its path and the primary-key read in
// alternating blocks of calls, so that a slow spell of a shared machine
// falls on both sides of the ratio instead of on whichever ran then. Both
// read through the same connection of the pool (the lookup's, or the one
// given), so that the pages of the file sit in one page cache: two
// connections taking turns would each keep a copy and slow both down. The
// benchmark's own time is the pair's; the counters give each side per call.
struct PairedSeconds {
  double ours = 0;
  double baseline = 0;
};
std::map<std::string, PairedSeconds> g_paired;

template <class Ours>
void paired_with_primary_key(benchmark::State& state, const char* key, Ours&& ours,
                             db::Connection* shared = nullptr) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBlock = 1024;
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  PrimaryKeyRead baseline;
  // Before the first run of each benchmark: the file in memory, and both
  // sides once over their codes untimed, so that neither side's first
  // block pays for filling the connection's page cache for the other.
  static std::set<std::string> warmed;
  if (warmed.insert(key).second) {
    if (auto share = cached_share(b.path)) {
      b.least_cached = b.least_cached < 0 ? *share : std::min(b.least_cached, *share);
    }
    read_through(b.path);
    std::optional<db::PooledConnection> lease;
    for (std::size_t k = 0; k < kWarmUpCalls; ++k)
      if (!ours()) return state.SkipWithError("lookup failed");
    if (!shared) {
      auto leased = b.core->db().read();
      if (!leased) return state.SkipWithError("lease failed");
      lease.emplace(std::move(*leased));
    }
    for (std::size_t k = 0; k < kWarmUpCalls; ++k)
      if (!baseline(shared ? *shared : lease->get())) return state.SkipWithError("read failed");
  }
  PairedSeconds total;
  std::int64_t calls = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int k = 0; k < kBlock; ++k)
      if (!ours()) return state.SkipWithError("lookup failed");
    // The pool hands out the connection given back last: the lookup's.
    std::optional<db::PooledConnection> lease;
    if (!shared) {
      auto leased = b.core->db().read();
      if (!leased) return state.SkipWithError("lease failed");
      lease.emplace(std::move(*leased));
    }
    db::Connection& conn = shared ? *shared : lease->get();
    const auto middle = Clock::now();
    for (int k = 0; k < kBlock; ++k)
      if (!baseline(conn)) return state.SkipWithError("read failed");
    const auto end = Clock::now();
    lease.reset();
    total.ours += std::chrono::duration<double>(middle - start).count();
    total.baseline += std::chrono::duration<double>(end - middle).count();
    calls += kBlock;
  }
  if (calls == 0) return;
  g_paired[key] = {total.ours / static_cast<double>(calls), total.baseline / static_cast<double>(calls)};
  state.counters["ours_ns"] = total.ours / static_cast<double>(calls) * 1e9;
  state.counters["primary_key_ns"] = total.baseline / static_cast<double>(calls) * 1e9;
}

template <class Lookup>
void lookup_paired(benchmark::State& state, const char* key, std::string (*code)(int), int n, Lookup&& lookup,
                   db::Connection* shared = nullptr) {
  auto codes = shuffled_codes(code, n);
  std::size_t i = 0;
  paired_with_primary_key(state, key, [&] { return lookup(codes[i++ % codes.size()]); }, shared);
}

// Through the dispatcher, as the till calls it.
bool lookup_through_dispatcher(const std::string& code) {
  auto& b = bench();
  auto r = b.core->call("lookup_barcode", fmt::format(R"({{"barcode":"{}"}})", code), &b.app);
  if (!r || r->size() < 10) return false;
  benchmark::DoNotOptimize(r);
  return true;
}
void BM_LookupVariant_Dispatcher(benchmark::State& state) {
  lookup_paired(state, "variant/dispatcher", variant_barcode, kVariants, lookup_through_dispatcher);
}
void BM_LookupSimpleProduct_Dispatcher(benchmark::State& state) {
  lookup_paired(state, "simple/dispatcher", product_barcode, kProducts, lookup_through_dispatcher);
}

// The same lookup and JSON answer without the dispatcher's thread hop.
bool lookup_direct(const std::string& code) {
  auto r = sales::pooled_variant_by_barcode(bench().core->db(), code);
  if (!r || !*r) return false;
  auto json = json::to_json(**r);
  benchmark::DoNotOptimize(json);
  return true;
}
void BM_LookupVariant_Direct(benchmark::State& state) {
  lookup_paired(state, "variant/direct", variant_barcode, kVariants, lookup_direct);
}
void BM_LookupSimpleProduct_Direct(benchmark::State& state) {
  lookup_paired(state, "simple/direct", product_barcode, kProducts, lookup_direct);
}

// The same lookup and the primary-key read each in a loop of its own, on
// the same pooled connection, for comparison with the alternating figures.
void lookup_apart(benchmark::State& state, std::string (*code)(int), int n) {
  if (!bench().core) return state.SkipWithError("start failed");
  auto codes = shuffled_codes(code, n);
  std::size_t i = 0;
  for (auto _ : state)
    if (!lookup_direct(codes[i++ % codes.size()])) return state.SkipWithError("lookup failed");
}
void BM_LookupVariant_Apart(benchmark::State& state) { lookup_apart(state, variant_barcode, kVariants); }
void BM_LookupSimpleProduct_Apart(benchmark::State& state) { lookup_apart(state, product_barcode, kProducts); }
void BM_VariantPrimaryKey_Apart(benchmark::State& state) {
  if (!bench().core) return state.SkipWithError("start failed");
  auto lease = bench().core->db().read();
  if (!lease) return state.SkipWithError("lease failed");
  PrimaryKeyRead read;
  for (auto _ : state)
    if (!read(lease->get())) return state.SkipWithError("read failed");
}

// What the lookup's own statements cost: the same SQL stepped on a pooled
// connection held throughout and its columns read raw, without the lease,
// the read snapshot, the typed row reader or the JSON answer. The rest of
// the lookup's figure over the primary-key read is the SQL's work: a
// variant takes the barcode, the variant and the model (two searches each),
// a simple product first misses the catalog and then takes the barcode, the
// product, its brand and a stock search in each warehouse.
class LookupStatements {
 public:
  LookupStatements(db::Connection& conn, bool simple) : conn_(conn), simple_(simple) {}
  bool operator()(const std::string& code) {
    auto st = conn_.prepare_cached(sales::cart_variant_catalog_sql());
    if (!st || !st->bind_all(code, sales::kGenericModelId)) return false;
    bool found = st->step().value_or(false);
    if (simple_) {
      if (found) return false;  // a simple product found in the catalog
      st = conn_.prepare_cached(sales::cart_variant_flat_sql());
      if (!st || !st->bind_all(code)) return false;
      found = st->step().value_or(false);
    }
    if (!found) return false;
    std::size_t bytes = 0;
    for (int k = 0; k < 9; ++k) bytes += st->get_text(k).size();
    for (int k = 9; k < 13; ++k) bytes += static_cast<std::size_t>(st->get_int64(k));
    benchmark::DoNotOptimize(bytes);
    return true;
  }

 private:
  db::Connection& conn_;
  bool simple_;
};
void statements_paired(benchmark::State& state, const char* key, std::string (*code)(int), int n, bool simple) {
  if (!bench().core) return state.SkipWithError("start failed");
  auto lease = bench().core->db().read();
  if (!lease) return state.SkipWithError("lease failed");
  LookupStatements statements(lease->get(), simple);
  lookup_paired(state, key, code, n, statements, &lease->get());
}
void BM_LookupVariant_Statements(benchmark::State& state) {
  statements_paired(state, "variant/statements", variant_barcode, kVariants, false);
}
void BM_LookupSimpleProduct_Statements(benchmark::State& state) {
  statements_paired(state, "simple/statements", product_barcode, kProducts, true);
}

std::map<std::string, std::vector<double>> g_latency_us;

// erp_list_units: the dispatcher's own round trip (a task command with a
// tiny read) against the same handler and answer called on this thread.
// The two in turns, in blocks of 200 calls, each call timed.
void BM_ListUnits_InTurns(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  using Clock = std::chrono::steady_clock;
  auto dispatched = [&] {
    auto r = b.core->call("erp_list_units", "{}", &b.app);
    benchmark::DoNotOptimize(r);
    return r.has_value();
  };
  auto bare = [&] {
    auto rows = catalog::list_units(b.core->db());
    if (!rows) return false;
    auto json = json::to_json(*rows);
    benchmark::DoNotOptimize(json);
    return true;
  };
  for (auto _ : state) {
    for (int round = 0; round < 20; ++round) {
      for (int k = 0; k < 200; ++k) {
        const auto start = Clock::now();
        if (!dispatched()) return state.SkipWithError("call failed");
        g_latency_us["units/dispatcher"].push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
      for (int k = 0; k < 200; ++k) {
        const auto start = Clock::now();
        if (!bare()) return state.SkipWithError("call failed");
        g_latency_us["units/bare"].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
    }
  }
}

void BM_ListProducts_Dispatcher(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  for (auto _ : state) {
    auto r = b.core->call("erp_list_products", "{}", &b.app);
    if (!r) return state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
}

// The list read alone, without the dispatcher and the JSON answer.
void BM_ListProducts_Query(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  for (auto _ : state) {
    auto rows = queries::pooled_product_list(b.core->db(), std::nullopt, false);
    if (!rows) return state.SkipWithError(rows.error().display().c_str());
    benchmark::DoNotOptimize(rows);
  }
}

// Baseline: the products' own columns, read row by row on one connection.
void BM_ListProducts_Bare(benchmark::State& state) {
  auto& b = bench();
  if (!b.core) return state.SkipWithError("start failed");
  auto conn = db::Connection::open(b.path);
  if (!conn || !db::apply_connection_pragmas(*conn)) return state.SkipWithError("open failed");
  for (auto _ : state) {
    auto st = conn->prepare_cached(
        "SELECT id, product_type, code, name, category_id, brand_id, unit_id, vat_rate, purchase_price, "
        "sale_price, min_stock_level, has_variants, is_active, created_at, updated_at FROM products");
    if (!st) return state.SkipWithError("prepare failed");
    std::size_t bytes = 0;
    while (st->step().value_or(false)) {
      for (int c : {0, 1, 2, 3, 4, 5, 6}) bytes += st->get_text(c).size();
      bytes += static_cast<std::size_t>(st->get_int64(7) + st->get_int64(8) + st->get_int64(9) + st->get_int64(11) +
                                        st->get_int64(12) + st->get_int64(13) + st->get_int64(14));
      bytes += static_cast<std::size_t>(st->get_double(10));
    }
    benchmark::DoNotOptimize(bytes);
  }
}

BENCHMARK(BM_LookupVariant_Dispatcher)->UseRealTime();
BENCHMARK(BM_LookupSimpleProduct_Dispatcher)->UseRealTime();
BENCHMARK(BM_LookupVariant_Direct)->UseRealTime();
BENCHMARK(BM_LookupSimpleProduct_Direct)->UseRealTime();
BENCHMARK(BM_LookupVariant_Statements)->UseRealTime();
BENCHMARK(BM_LookupSimpleProduct_Statements)->UseRealTime();
BENCHMARK(BM_LookupVariant_Apart)->UseRealTime();
BENCHMARK(BM_LookupSimpleProduct_Apart)->UseRealTime();
BENCHMARK(BM_VariantPrimaryKey_Apart)->UseRealTime();
BENCHMARK(BM_ListUnits_InTurns)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ListProducts_Dispatcher)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListProducts_Query)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListProducts_Bare)->UseRealTime()->Unit(benchmark::kMillisecond);

long status_kib(const char* field, const std::string& process = "self") {
  std::ifstream status("/proc/" + process + "/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  }
  return -1;
}

struct ListMemory {
  double peak_bytes = 0;
  double answer_bytes = 0;
};

// One erp_list_products call: how far the resident high-water mark rose
// above the resident size before it (the answer included), and the
// answer's size.
std::optional<ListMemory> list_memory() {
  auto& b = bench();
  if (!b.core) return std::nullopt;
  // Memory freed earlier goes back to the system first, so the call cannot
  // hide its needs in it; SQLite's page cache stays warm.
  malloc_trim(0);
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  const long before = status_kib("VmRSS");
  auto r = b.core->call("erp_list_products", "{}", &b.app);
  const long peak = status_kib("VmHWM");
  if (!r || before < 0 || peak < 0) return std::nullopt;
  return ListMemory{static_cast<double>(peak - before) * 1024.0, static_cast<double>(r->size())};
}

// The same call through pelvaro-cli, a process of its own: its peak
// resident size (all of it, the program itself included) and the size of
// the answer it printed. The peak is the child's own high-water mark, read
// from its /proc status while it is held at its exit (it runs traced for
// that): its rusage would also count the pages it shared with this large
// process between the fork and the exec.
std::optional<ListMemory> cli_list_memory() {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  const std::string path = bench().path;
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    execl(PELVARO_CLI_PATH, PELVARO_CLI_PATH, "--db", path.c_str(), "call", "erp_list_products", "{}",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // Its output is read beside it: held at its exit, it has not closed it yet.
  double printed = 0;
  std::thread reader([&] {
    std::vector<char> buffer(1 << 16);
    for (ssize_t n = 0; (n = read(out[0], buffer.data(), buffer.size())) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      printed += static_cast<double>(n);
    }
  });
  long peak_kib = -1;
  int status = 0;
  bool exited = false;
  // Stopped at the exec first; from then on held only at its exit.
  if (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid) {
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        exited = true;
        break;
      }
      if (WIFSTOPPED(status) && (status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        peak_kib = status_kib("VmHWM", std::to_string(pid));
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      } else if (WIFSTOPPED(status)) {
        // Any other stop: the signal goes on to it.
        const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
      }
    }
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  reader.join();
  close(out[0]);
  if (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak_kib < 0) return std::nullopt;
  // The answer ends with a newline.
  return ListMemory{static_cast<double>(peak_kib) * 1024.0, printed - 1};
}

// The temporary B-trees of the list's two statements, each with whether an
// index of the schema could give that order instead.
bool check_list_plans() {
  auto& b = bench();
  auto conn = db::Connection::open(b.path);
  if (!conn) return false;
  bool sound = true;
  for (bool every : {true, false}) {
    auto st = conn->prepare("EXPLAIN QUERY PLAN " + queries::product_list_sql(every, false));
    if (!st) return false;
    while (st->step().value_or(false)) {
      const std::string line = st->get_text(3);
      if (line.find("TEMP B-TREE") == std::string::npos) continue;
      // No index starts with products.created_at, so the list's order
      // needs one; the stock rows are grouped through an index on the
      // product (every warehouse) or on the warehouse and the product (one).
      const bool needed = line.find("ORDER BY") != std::string::npos;
      std::printf("plan (%s): %s%s\n", every ? "all warehouses" : "one warehouse", line.c_str(),
                  needed ? " (no index gives this order)" : " (AN INDEX COULD GIVE THIS ORDER)");
      sound = sound && needed;
    }
  }
  return sound;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  const double bare = report.seconds("BM_ListProducts_Bare");
  // How much of the file the disk would have had to give without the read
  // through: a low share explains a slow machine, not slow code.
  if (bench().least_cached >= 0) {
    std::printf("catalog file in the system's page cache: %.1f%% at the start, at least %.1f%% before a lookup "
                "benchmark (read through before each)\n",
                std::max(bench().cached_at_start, 0.0) * 100.0, bench().least_cached * 100.0);
  }
  auto paired = [&](const char* key, const char* label, double goal) {
    const auto& p = g_paired[key];
    report.ratio(label, p.ours, p.baseline, goal);
  };
  paired("variant/dispatcher", "lookup_barcode (variant, dispatcher) / bare primary-key read", 5.0);
  paired("simple/dispatcher", "lookup_barcode (simple product, dispatcher) / bare primary-key read", 5.0);
  paired("variant/direct", "lookup without dispatcher (variant) / bare primary-key read", 3.0);
  // The goal of 3 is the variant's: a simple product's statements alone
  // search more than three primary-key reads do (see README).
  paired("simple/direct", "lookup without dispatcher (simple product) / bare primary-key read", 0);
  paired("variant/statements", "the lookup's statements stepped bare (variant) / bare primary-key read", 0);
  paired("simple/statements", "the lookup's statements stepped bare (simple product) / bare primary-key read", 0);
  const double apart = report.seconds("BM_VariantPrimaryKey_Apart");
  report.ratio("lookup without dispatcher (variant) / bare primary-key read, each in a loop of its own",
               report.seconds("BM_LookupVariant_Apart"), apart);
  report.ratio("lookup without dispatcher (simple product) / bare primary-key read, each in a loop of its own",
               report.seconds("BM_LookupSimpleProduct_Apart"), apart);
  report.ratio("erp_list_products (all warehouses, dispatcher) / bare SELECT",
               report.seconds("BM_ListProducts_Dispatcher"), bare);
  report.ratio("product list read without dispatcher and JSON / bare SELECT", report.seconds("BM_ListProducts_Query"),
               bare);
  const double trip =
      benchmarks::median(g_latency_us["units/dispatcher"]) - benchmarks::median(g_latency_us["units/bare"]);
  if (g_latency_us["units/dispatcher"].empty() || g_latency_us["units/bare"].empty()) {
    report.fail("erp_list_units: not measured");
  } else {
    report.figure("dispatcher trip of erp_list_units over the bare call (p50)", trip, "us", 10.0);
  }
  std::optional<ListMemory> memory;
  for (int i = 0; i < 3; ++i) {
    auto m = list_memory();
    if (m && (!memory || m->peak_bytes < memory->peak_bytes)) memory = m;
  }
  if (!memory || memory->answer_bytes <= 0) {
    report.fail("erp_list_products memory: not measured");
  } else {
    std::printf("erp_list_products answer: %.1f MB, peak memory of the call: %.1f MB\n", memory->answer_bytes / 1e6,
                memory->peak_bytes / 1e6);
    report.ratio("erp_list_products peak memory / answer size (100000 products)", memory->peak_bytes,
                 memory->answer_bytes, 2.0);
  }
  std::optional<ListMemory> cli;
  for (int i = 0; i < 3; ++i) {
    auto m = cli_list_memory();
    if (m && (!cli || m->peak_bytes < cli->peak_bytes)) cli = m;
  }
  if (!cli || cli->answer_bytes <= 0) {
    report.fail("erp_list_products through pelvaro-cli: not measured");
  } else {
    std::printf("pelvaro-cli call erp_list_products: %.1f MB printed, peak resident size %.1f MB\n",
                cli->answer_bytes / 1e6, cli->peak_bytes / 1e6);
    report.ratio("pelvaro-cli call erp_list_products: peak resident size / answer size (100000 products)",
                 cli->peak_bytes, cli->answer_bytes, 2.0);
  }
  if (!check_list_plans()) report.fail("erp_list_products: a temporary B-tree where an index could give the order");
  bench().core.reset();
  return report.finish();
}
