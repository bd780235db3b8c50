// One 5-line cash sale through the whole command road (JSON in, task,
// writer job, sale transaction with its documents, JSON out) against the
// bare limit: the same rows written by a plain C program (the SQLite C API,
// statements prepared once) in one transaction at synchronous=FULL, on a
// file migrated alike but with none of the program's triggers, no reads
// before its writes and none of the program's TEMP triggers either. Both
// run as the shop runs, with synchronous=FULL (an acknowledged sale survives
// a power cut), and on two file systems: the temporary folder's disk, whose
// flush dominates and varies from sale to sale, and /dev/shm, where the
// flush is free, as it nearly is on a fast NVMe disk, and the figures are
// the code's own. The goals hold on both, at the median and at the 99th
// percentile.
//
// The command road's files on each file system: the sold variants' 5 stock
// rows alone, and the same with other products' stock rows in the same
// warehouse up to 1 000 and 100 000 rows; a sale must cost the same at
// 100 000 rows as at 1 000. On /dev/shm three more files hold stock rows
// keyed by variant (as a model's sizes and colours are kept) in the sale's
// warehouse, up to 1 000, 100 000 and 1 000 000 rows: the sale must cost
// the same at the last two as at the first, and a fourth holds 1 000 stock
// rows of the sold model's own other variants (a model of many sizes and
// colours): its sales must cost the same as the others'. The dashboard's
// figures were read once on every command file, so that its sales keep
// them. The roads take turns in rounds of 100 sales.
//
// Beside its latency every sale through the command road is timed in CPU
// time of the whole process: the calling thread writes the sale itself when
// the writer is idle, and no thread may burn a core beside it (a waiter
// that spins) beyond the checkpoint's copy.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_files.hpp"
#include "bench_report.hpp"
#include "sale_seed.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"
#include "json/json.hpp"
#include "json/types/sale_types.hpp"
#include "platform/random_id.hpp"
#include "sales/retail_invoice.hpp"

namespace {
using namespace pelvaro;
using Clock = std::chrono::steady_clock;

constexpr int kLines = bench::kSaleLines;
constexpr int kSales = 1000;
constexpr int kStockRowCounts[] = {kLines, 1'000, 100'000};
// Stock rows keyed by variant in the sale's warehouse (on /dev/shm only).
constexpr int kVariantRowCounts[] = {1'000, 100'000, 1'000'000};

std::map<std::string, std::vector<double>> g_latency_us;
std::map<std::string, std::vector<double>> g_caller_cpu_us;

// The stock rows, the file system (1 /dev/shm, 0 the temporary folder's
// disk), and whether the other rows are keyed by variant of other models
// (1), of the sold model itself (2), or are simple products' (0).
struct Key {
  int rows = 0;
  int shm = 0;
  int by_variant = 0;
  auto operator<=>(const Key&) const = default;
};
const char* fs_name(int shm) { return shm ? "shm" : "disk"; }
const char* kind_name(Key key) { return key.by_variant == 2 ? "m" : key.by_variant ? "v" : ""; }
std::string key_name(Key key) { return fmt::format("{}{}/{}", key.rows, kind_name(key), fs_name(key.shm)); }

std::filesystem::path dir_of(int shm) {
  return (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) / "pelvaro-bench";
}

std::string temp_db(Key key, const char* road) {
  auto dir = dir_of(key.shm);
  std::filesystem::create_directories(dir);
  auto path = dir / fmt::format("record_sale-{}{}-{}.db", key.rows, kind_name(key), road);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  return path.string();
}

using bench::five_line_sale;

template <class... Args>
db::DbResult<void> run(db::Connection& c, std::string_view sql, const Args&... args) {
  auto st = c.prepare_cached(sql);
  if (!st) return std::unexpected(st.error());
  if (auto r = st->bind_all(args...); !r) return r;
  return st->run();
}

struct Bench {
  std::string path;
  std::unique_ptr<core::Core> core;
  core::HeadlessApp app;
};
std::map<Key, Bench> g_benches;

// Other products' stock rows in the sale's warehouse, up to `stock_rows`.
db::DbResult<void> add_other_stock_rows(db::Connection& c, int stock_rows) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  for (int i = kLines; i < stock_rows; ++i) {
    const std::string id = fmt::format("other-{:06}", i);
    if (auto r = run(c,
                     "INSERT INTO products (id, product_type, code, name, unit_id, created_at) "
                     "VALUES (?1, 'SIMPLE', ?1, 'Diğer ürün', 'unit-adet', 0)",
                     id);
        !r)
      return r;
    if (auto r = run(c,
                     "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
                     "VALUES (?1, 'wh-01', ?2, NULL, 10, 0)",
                     "ws-" + id, id);
        !r)
      return r;
  }
  return tx->commit();
}

// Stock rows of other variants (of a thousand other models, or of the sold
// model itself) in the sale's warehouse, up to `stock_rows`.
db::DbResult<void> add_other_variant_rows(db::Connection& c, int stock_rows, bool own_model) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  constexpr int kModels = 1000;
  for (int m = 0; m < (own_model ? 0 : kModels); ++m) {
    if (auto r = run(c,
                     "INSERT INTO products (id, product_type, code, name, unit_id, created_at) "
                     "VALUES (?1, 'VARIANT', ?1, 'Diğer model', 'unit-adet', 0)",
                     fmt::format("model-{:04}", m));
        !r)
      return r;
  }
  auto row = c.prepare(
      "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
      "VALUES (?1, 'wh-01', ?2, ?3, 10, 0)");
  if (!row) return std::unexpected(row.error());
  for (int i = kLines; i < stock_rows; ++i) {
    if (auto r = row->bind_all(fmt::format("ws-ov-{:07}", i),
                               own_model ? std::string("t1") : fmt::format("model-{:04}", i % kModels),
                               fmt::format("ov-{:07}", i));
        !r)
      return r;
    if (auto r = row->run(); !r) return r;
    row->reset();
  }
  return tx->commit();
}

bool seed(db::Connection& c, int stock_rows, int by_variant) {
  if (!c.exec(bench::sale_catalog_sql())) return false;
  return by_variant ? add_other_variant_rows(c, stock_rows, by_variant == 2).has_value()
                    : add_other_stock_rows(c, stock_rows).has_value();
}

bool setup(Key key) {
  Bench& bench = g_benches[key];
  bench.path = temp_db(key, "command");
  core::StartOptions options;
  options.db_path = bench.path;
  options.background_services = false;
  options.database.writer.full_sync = true;
  auto started = core::Core::start(options);
  if (!started) {
    fmt::print(stderr, "{}\n", started.error().display());
    return false;
  }
  bench.core = std::move(*started);
  auto seeding = db::Connection::open(bench.path);
  if (!seeding || !db::apply_connection_pragmas(*seeding, db::Durability::Normal) ||
      !seed(*seeding, key.rows, key.by_variant)) {
    return false;
  }
  // The dashboard read once: from then on the writer's sales keep its stock
  // figures, as in a shop whose back office looks.
  if (auto r = bench.core->call("erp_get_dashboard_metrics", "{}", &bench.app); !r) {
    fmt::print(stderr, "{}\n", r.error());
    return false;
  }
  return true;
}

// The bare limit: one connection of the SQLite C API and the sale's
// statements, prepared once.
class Bare {
 public:
  Bare() = default;
  Bare(const Bare&) = delete;
  Bare& operator=(const Bare&) = delete;
  ~Bare() {
    for (auto& [sql, st] : stmts_) sqlite3_finalize(st);
    if (db_) sqlite3_close(db_);
  }

  // The file at `path`, migrated by the program, its triggers dropped and
  // the sale's catalog seeded; false with the reason on stderr.
  bool open(const std::string& path) {
    {
      auto migrated = db::open_database(path);
      if (!migrated) return failed(migrated.error().display());
      migrated->close();
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return failed("open");
    std::vector<std::string> triggers;
    if (!each_text("SELECT name FROM sqlite_master WHERE type = 'trigger'", triggers)) return false;
    std::string sql =
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON; "
        "PRAGMA cache_size = -64000; PRAGMA temp_store = MEMORY;";
    for (const auto& name : triggers) sql += fmt::format("DROP TRIGGER \"{}\";", name);
    sql += bench::sale_catalog_sql();
    // The rows a sale expects to find: the retail customer's account.
    sql +=
        "INSERT OR IGNORE INTO accounts (id, account_type, code, name, tax_office, tax_number, credit_limit, "
        "current_balance, is_active, created_at) VALUES ('acc-retail-generic', 'CUSTOMER', 'CAR-PERAKENDE', "
        "'Perakende Müşteri (Nihai Tüketici)', 'Bireysel V.D.', '11111111111', 0, 0, 1, 0);"
        "PRAGMA wal_checkpoint(TRUNCATE);";
    if (!exec(sql)) return false;
    std::vector<std::string> found;
    if (!each_text("SELECT id FROM warehouses WHERE is_active = 1 ORDER BY is_default DESC, created_at LIMIT 1", found) ||
        found.empty())
      return failed("no warehouse");
    warehouse_ = found[0];
    found.clear();
    if (!each_text("SELECT id || '|' || balance FROM cash_bank_accounts WHERE account_type = 'CASH' "
                   "ORDER BY is_default DESC, created_at LIMIT 1",
                   found) ||
        found.empty())
      return failed("no cash account");
    account_ = found[0].substr(0, found[0].find('|'));
    balance_ = std::stoll(found[0].substr(found[0].find('|') + 1));
    return true;
  }

  // One sale's rows in one transaction.
  bool sale(const SaleRecord& s, const std::string& payload) {
    const std::int64_t now = std::time(nullptr);
    const std::int64_t net = s.total_gross - s.total_discount;
    balance_ += net;
    const std::string uuid = platform::uuid_v4();
    const std::string invoice_id = "INV-" + s.id;
    const std::string entry = "jrn-" + s.id;
    ok_ = true;
    step("BEGIN IMMEDIATE");
    step("INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, account_id, "
         "status, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'COMPLETED', ?8)",
         s.id, s.receipt_no, s.total_gross, s.total_vat, s.total_discount, s.payment_method, s.account_id,
         s.created_at);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      const auto& it = s.items[i];
      step("INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
           "vat_amount, line_total) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
           it.id, s.id, it.variant_id, it.barcode, it.item_name, it.quantity, it.unit_price, it.vat_rate,
           it.vat_amount, it.line_total);
      step("UPDATE product_variants SET stock_quantity = stock_quantity - ?1 WHERE id = ?2", it.quantity,
           it.variant_id);
      step("INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at) "
           "VALUES (?1, ?2, ?3, 'SALE', ?4, ?5)",
           "mov_" + platform::uuid_v4(), it.variant_id, -it.quantity, s.receipt_no, now);
      step("UPDATE warehouse_stocks SET quantity = quantity - ?1, updated_at = ?2 WHERE id = ?3",
           static_cast<double>(it.quantity), now, "ws" + it.variant_id.substr(1));
    }
    step("UPDATE cash_bank_accounts SET balance = ?1 WHERE id = ?2", balance_, account_);
    step("INSERT INTO cash_bank_transactions (id, account_id, trans_type, amount, balance_after, reference_id, "
         "description, created_at) VALUES (?1, ?2, 'INCOME', ?3, ?4, ?5, ?6, ?7)",
         "pos_cbt_" + platform::uuid_v4(), account_, net, balance_, s.receipt_no, "POS Hızlı Satış (Nakit)", now);
    step("INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, "
         "retry_count, created_at) VALUES (?1, ?2, 'SALE', ?3, ?4, 'PENDING', 0, ?5)",
         "evt_" + platform::uuid_v4(), "SALE:" + s.receipt_no, s.id, payload, now);
    step("INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date, "
         "gross_total, discount_total, taxable_total, tax_total, net_total, status, gib_status, gib_uuid, notes, "
         "created_at) VALUES (?1, 'SALE', ?2, 'acc-retail-generic', ?3, ?4, ?4, ?5, ?6, ?7, ?8, ?9, 'APPROVED', "
         "'APPROVED', ?10, ?11, ?4)",
         invoice_id, s.receipt_no, warehouse_, s.created_at, s.total_gross, s.total_discount, net - s.total_vat,
         s.total_vat, net, uuid, "POS Kasa Satışı - Ödeme: " + s.payment_method);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      const auto& it = s.items[i];
      step("INSERT INTO invoice_items (id, invoice_id, product_id, variant_id, quantity, unit_price, discount_rate, "
           "tax_rate, taxable_amount, tax_amount, total_amount, name_snapshot, code_snapshot, barcode_snapshot) "
           "VALUES (?1, ?2, 't1', ?3, ?4, ?5, 0, ?6, ?7, ?8, ?9, ?10, ?3, ?11)",
           fmt::format("INVL-{}-{}", s.id, i), invoice_id, it.variant_id, static_cast<double>(it.quantity),
           it.unit_price, it.vat_rate, it.line_total - it.vat_amount, it.vat_amount, it.line_total, it.item_name,
           it.barcode);
    }
    step("INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
         "total_payable, total_vat, status, ubl_xml, signed_hash, qr_code_url, created_at, updated_at) "
         "VALUES (?1, ?2, ?3, ?4, 'Nihai Tüketici', '11111111111', ?5, ?6, 'APPROVED', ?7, NULL, ?8, ?9, ?9)",
         "einv-" + uuid, s.id, uuid, s.receipt_no, net, s.total_vat,
         "<!-- UBL-TR 1.2 e-Arşiv Belgesi: " + s.receipt_no + " -->",
         "https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=1111111111&no=" + s.receipt_no + "&ettn=" + uuid,
         s.created_at);
    step("INSERT INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, total_debit, "
         "total_credit, is_balanced, created_at) VALUES (?1, ?2, ?3, 'SATIS', ?4, ?5, ?6, ?6, 1, ?7)",
         entry, fmt::format("YEV-{}-{}", ++entries_, platform::uuid_prefix(6)), s.created_at, invoice_id,
         s.receipt_no + " No'lu Perakende Satış Faturası (CASH)", net, now);
    constexpr const char* kLine =
        "INSERT INTO journal_entry_lines (id, entry_id, account_code, account_name, debit, credit, description) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
    step(kLine, "jrnl-" + platform::uuid_v4(), entry, "100.01", "Merkez TL Nakit Kasa Hesabı", net, std::int64_t{0},
         "Satış Tahsilatı: " + s.receipt_no);
    step(kLine, "jrnl-" + platform::uuid_v4(), entry, "600.01", "Yurtiçi Satışlar Gelir Hesabı", std::int64_t{0},
         net - s.total_vat, "Satış Hasılatı: " + s.receipt_no);
    step(kLine, "jrnl-" + platform::uuid_v4(), entry, "391.01", "Hesaplanan KDV Hesabı", std::int64_t{0}, s.total_vat,
         "Satış KDV'si: " + s.receipt_no);
    if (!ok_) {
      (void)sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    step("COMMIT");
    return ok_;
  }

  const std::string& why() const { return why_; }

 private:
  bool failed(std::string why) {
    std::fprintf(stderr, "bare: %s\n", why.c_str());
    why_ = std::move(why);
    return false;
  }
  bool exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::string why = error ? error : "exec";
    sqlite3_free(error);
    return failed(why);
  }
  bool each_text(const char* sql, std::vector<std::string>& out) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return failed(sqlite3_errmsg(db_));
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return true;
  }
  void bind(sqlite3_stmt* st, int i, const std::string& v) {
    sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void bind(sqlite3_stmt* st, int i, const char* v) { sqlite3_bind_text(st, i, v, -1, SQLITE_STATIC); }
  void bind(sqlite3_stmt* st, int i, const std::optional<std::string>& v) {
    if (v) return bind(st, i, *v);
    sqlite3_bind_null(st, i);
  }
  void bind(sqlite3_stmt* st, int i, std::int64_t v) { sqlite3_bind_int64(st, i, v); }
  void bind(sqlite3_stmt* st, int i, int v) { sqlite3_bind_int64(st, i, v); }
  void bind(sqlite3_stmt* st, int i, double v) { sqlite3_bind_double(st, i, v); }
  template <class... Args>
  void step(const char* sql, const Args&... args) {
    if (!ok_) return;
    sqlite3_stmt*& st = stmts_[sql];
    if (!st && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
      ok_ = failed(sqlite3_errmsg(db_));
      return;
    }
    int i = 0;
    (bind(st, ++i, args), ...);
    if (sqlite3_step(st) != SQLITE_DONE) ok_ = failed(fmt::format("{}: {}", sqlite3_errmsg(db_), sql));
    sqlite3_reset(st);
  }

  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> stmts_;
  std::string warehouse_;
  std::string account_;
  std::int64_t balance_ = 0;
  std::int64_t entries_ = 0;
  bool ok_ = true;
  std::string why_;
};
std::map<int, Bare> g_bare;  // by file system

void record_latency(const std::string& name, Clock::time_point start) {
  g_latency_us[name].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
}

// CPU time of all the process's threads, in microseconds.
double process_cpu_us() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
  return us(use.ru_utime) + us(use.ru_stime);
}

std::string bare_name(int shm) { return fmt::format("bare/{}", fs_name(shm)); }

// One sale on one road, timed into its latency list.
[[nodiscard]] bool bare_road(int shm, std::int64_t i, std::string& why) {
  const SaleRecord sale = five_line_sale(fmt::format("S-{}", i));
  const std::string payload = sale_payload_text(sale);
  const auto start = Clock::now();
  if (!g_bare[shm].sale(sale, payload)) {
    why = g_bare[shm].why();
    return false;
  }
  record_latency(bare_name(shm), start);
  return true;
}

[[nodiscard]] bool command_road(Key key, std::int64_t i, std::string& why) {
  Bench& b = g_benches[key];
  const std::string args = R"({"sale":)" + json::to_json(five_line_sale(fmt::format("S-{}", i))) + "}";
  const double cpu_before = process_cpu_us();
  const auto start = Clock::now();
  auto r = b.core->call("record_sale", args, &b.app);
  record_latency("command/" + key_name(key), start);
  g_caller_cpu_us["command/" + key_name(key)].push_back(process_cpu_us() - cpu_before);
  if (!r) why = r.error();
  return r.has_value();
}

// The command files of one file system: the simple products' three, and on
// /dev/shm the three keyed by variant.
std::vector<Key> keys_of(int shm) {
  std::vector<Key> keys;
  for (int rows : kStockRowCounts) keys.push_back({rows, shm, 0});
  if (shm) {
    for (int rows : kVariantRowCounts) keys.push_back({rows, shm, 1});
    keys.push_back({1'000, shm, 2});
  }
  return keys;
}

// The roads take turns in rounds of 100 sales each (on each file system
// the bare limit, then record_sale on each file), ten rounds in all, so
// that a busy spell of a shared machine falls on every road instead of on
// whichever ran then. Within a round a road's sales follow one another, as
// when they run alone.
constexpr int kRounds = 10;
constexpr int kSalesPerRound = kSales / kRounds;

void BM_SalesInRounds(benchmark::State& state) {
  for (int shm : {0, 1}) {
    for (Key key : keys_of(shm)) {
      if (!g_benches.contains(key)) return state.SkipWithError("set-up failed");
    }
  }
  std::string why;
  for (auto _ : state) {
    std::map<int, std::int64_t> bare;
    std::map<Key, std::int64_t> sold;
    for (int round = 0; round < kRounds; ++round) {
      for (int shm : {0, 1}) {
        for (int k = 0; k < kSalesPerRound; ++k) {
          if (!bare_road(shm, bare[shm]++, why)) return state.SkipWithError(why.c_str());
        }
        for (Key key : keys_of(shm)) {
          for (int k = 0; k < kSalesPerRound; ++k) {
            if (!command_road(key, sold[key]++, why)) return state.SkipWithError(why.c_str());
          }
          }
      }
    }
  }
}

BENCHMARK(BM_SalesInRounds)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

struct Summary {
  double per_second = 0, p50 = 0, mean = 0, p99 = 0;
};

Summary summarize(std::vector<double> us) {
  Summary s;
  if (us.empty()) return s;
  double total = 0;
  for (double v : us) total += v;
  std::sort(us.begin(), us.end());
  s.per_second = 1e6 * static_cast<double>(us.size()) / total;
  s.mean = total / static_cast<double>(us.size());
  s.p50 = us[us.size() / 2];
  s.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!std::filesystem::is_directory("/dev/shm")) {
    std::fprintf(stderr, "set-up failed: no /dev/shm\n");
    return 1;
  }
  for (int shm : {0, 1}) {
    if (!g_bare[shm].open(temp_db({kLines, shm, 0}, "bare"))) return 1;
    for (Key key : keys_of(shm)) {
      if (!setup(key)) {
        std::fprintf(stderr, "set-up failed (%s)\n", key_name(key).c_str());
        return 1;
      }
    }
  }
  benchmarks::flush_written_files();
  benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  std::printf("%-56s %10s %10s %10s %10s %12s\n", "5-line sale, synchronous=FULL", "sales/s", "mean µs", "p50 µs",
              "p99 µs", "CPU µs");
  auto line = [&](const std::string& label, const Summary& s, double cpu) {
    std::printf("%-56s %10.0f %10.0f %10.0f %10.0f %12.1f\n", label.c_str(), s.per_second, s.mean, s.p50, s.p99, cpu);
  };
  std::map<std::string, Summary> seen;
  std::map<std::string, double> caller_cpu;
  for (int shm : {0, 1}) {
    seen[bare_name(shm)] = summarize(g_latency_us[bare_name(shm)]);
    line(fmt::format("bare limit (plain C), {}", fs_name(shm)), seen[bare_name(shm)], 0);
    for (Key key : keys_of(shm)) {
      const std::string name = "command/" + key_name(key);
      seen[name] = summarize(g_latency_us[name]);
      caller_cpu[name] = summarize(g_caller_cpu_us[name]).mean;
      line(fmt::format("record_sale, {} stock rows{}, {}", key.rows,
                       key.by_variant == 2 ? " of the sold model" : key.by_variant ? " by variant" : "",
                       fs_name(shm)),
           seen[name], caller_cpu[name]);
    }
  }
  // Against the bare limit on each file system, at the median and at the
  // 99th percentile, with 1 000 and 100 000 products' stock rows.
  for (int shm : {0, 1}) {
    const Summary& bare = seen[bare_name(shm)];
    for (int rows : {1'000, 100'000}) {
      const Summary& ours = seen["command/" + key_name({rows, shm, 0})];
      report.ratio(fmt::format("record_sale at {} stock rows / the bare limit, {} (p50)", rows, fs_name(shm)),
                   ours.p50, bare.p50, 1.3);
      report.ratio(fmt::format("record_sale at {} stock rows / the bare limit, {} (p99)", rows, fs_name(shm)),
                   ours.p99, bare.p99, 2.0);
    }
    report.ratio(fmt::format("record_sale at 5 stock rows / the bare limit, {} (p50)", fs_name(shm)),
                 seen["command/" + key_name({kLines, shm, 0})].p50, bare.p50);
  }
  // The growth, where the flush does not hide it.
  report.ratio("record_sale at 100000 stock rows / at 1000, shm (p50)", seen["command/100000/shm"].p50,
               seen["command/1000/shm"].p50, 1.2);
  report.ratio("record_sale at 100000 stock rows by variant / at 1000, shm (p50)", seen["command/100000v/shm"].p50,
               seen["command/1000v/shm"].p50, 1.2);
  report.ratio("record_sale at 1000000 stock rows by variant / at 1000, shm (p50)", seen["command/1000000v/shm"].p50,
               seen["command/1000v/shm"].p50, 1.2);
  report.ratio("record_sale of a model with 1000 stock rows / of one with 5 beside 1000 others', shm (p50)",
               seen["command/1000m/shm"].p50, seen["command/1000v/shm"].p50, 1.2);
  // Where the flush is free a sale is CPU work alone: the process's CPU
  // time per sale (mean) against its latency. Beside the thread that writes
  // it only the checkpoint thread works, copying the sale's pages from the
  // WAL into the database (about a fifth more); a waiter that spun through
  // the sale would double it.
  report.ratio("CPU time of the process / the sale's latency (mean, shm)", caller_cpu["command/5/shm"],
               seen["command/5/shm"].mean, 1.5);
  for (auto& [key, b] : g_benches) b.core->shutdown();
  return report.finish();
}
