// One 5-line cash sale through the whole command road (JSON in, task,
// writer job, sale transaction with its documents, JSON out) against the
// same SQL statements run directly in one transaction on one connection.
// Each runs on its own file, migrated and seeded alike, with the same
// pragmas, and the bare connection keeps the dashboard's stock figures
// through the same TEMP triggers as the writer's (they run inside the
// sale's stock updates: statements of the sale like the others), so both
// meet the same growth and the same checkpoints: once with
// synchronous=FULL as the shop runs (an acknowledged sale survives a power
// cut; the disk's flush then dominates and varies from sale to sale), and
// once with synchronous=NORMAL, which leaves the flush out so that the
// figures are the code's own. The goals are judged on the latter, at the
// median.
//
// Three files: the sold variants' 5 stock rows alone, and the same with
// other products' stock rows in the same warehouse up to 1 000 and 100 000
// rows; a sale must cost the same at 100 000 rows as at 1 000. With
// synchronous=NORMAL three more files hold stock rows keyed by variant (as
// a model's sizes and colours are kept) in the sale's warehouse, up to
// 1 000, 100 000 and 1 000 000 rows: the sale must cost the same at the
// last two as at the first. The roads take turns in rounds of 100 sales.
//
// Beside its latency every sale through the command road is timed in CPU
// time of the calling thread, which does nothing but wait for the answer:
// a waiting caller must not burn a core while the sale is written.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "bench_files.hpp"
#include "bench_report.hpp"
#include "sale_seed.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "db/stock_totals.hpp"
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
// Stock rows keyed by variant in the sale's warehouse (synchronous=NORMAL only).
constexpr int kVariantRowCounts[] = {1'000, 100'000, 1'000'000};

std::map<std::string, std::vector<double>> g_latency_us;
std::map<std::string, std::vector<double>> g_caller_cpu_us;

// Benchmark arguments: the stock rows and the durability (1 FULL, 0 NORMAL).
db::Durability durability_of(std::int64_t full) { return full ? db::Durability::Full : db::Durability::Normal; }
const char* sync_name(std::int64_t full) { return full ? "FULL" : "NORMAL"; }
// The stock rows, the durability, and whether the other rows are keyed by
// variant (1) or are simple products' (0).
struct Key {
  int rows = 0;
  int full = 0;
  int by_variant = 0;
  auto operator<=>(const Key&) const = default;
};
std::string key_name(Key key) {
  return fmt::format("{}{}/{}", key.rows, key.by_variant ? "v" : "", sync_name(key.full));
}

std::string temp_db(Key key, const char* road) {
  auto dir = std::filesystem::temp_directory_path() / "pelvaro-bench";
  std::filesystem::create_directories(dir);
  auto path = dir / fmt::format("record_sale-{}{}-{}-{}.db", key.rows, key.by_variant ? "v" : "", sync_name(key.full),
                                road);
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

template <class... Args>
db::DbResult<std::int64_t> one_int(db::Connection& c, std::string_view sql, const Args&... args) {
  auto st = c.prepare_cached(sql);
  if (!st) return std::unexpected(st.error());
  if (auto r = st->bind_all(args...); !r) return std::unexpected(r.error());
  auto row = st->step();
  if (!row) return std::unexpected(row.error());
  return *row ? st->get_int64(0) : 0;
}

template <class... Args>
db::DbResult<std::string> one_text(db::Connection& c, std::string_view sql, const Args&... args) {
  auto st = c.prepare_cached(sql);
  if (!st) return std::unexpected(st.error());
  if (auto r = st->bind_all(args...); !r) return std::unexpected(r.error());
  auto row = st->step();
  if (!row) return std::unexpected(row.error());
  return *row ? st->get_text(0) : std::string();
}

struct Bench {
  std::string path;
  std::unique_ptr<core::Core> core;
  core::HeadlessApp app;
  db::Connection direct;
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

// Stock rows of other variants (of a thousand other models) in the sale's
// warehouse, up to `stock_rows`.
db::DbResult<void> add_other_variant_rows(db::Connection& c, int stock_rows) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  constexpr int kModels = 1000;
  for (int m = 0; m < kModels; ++m) {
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
    if (auto r = row->bind_all(fmt::format("ws-ov-{:07}", i), fmt::format("model-{:04}", i % kModels),
                               fmt::format("ov-{:07}", i));
        !r)
      return r;
    if (auto r = row->run(); !r) return r;
    row->reset();
  }
  return tx->commit();
}

bool seed(db::Connection& c, int stock_rows, bool by_variant) {
  if (!c.exec(bench::sale_catalog_sql())) return false;
  return by_variant ? add_other_variant_rows(c, stock_rows).has_value() : add_other_stock_rows(c, stock_rows).has_value();
}

// The baseline's stock figures counted and trusted on its one connection,
// as the writer's are after the dashboard's first read.
bool trust_stock_totals(db::Connection& c) {
  auto tx = db::Transaction::begin_read(c);
  if (!tx) return false;
  auto kept = db::kept_stock_totals_or_recount(c, c);
  if (!kept) return false;
  auto counted = db::count_stock_share(c);
  if (!counted || !tx->commit()) return false;
  return db::settle_stock_recount(c, kept->recount, *counted).has_value();
}

bool setup(Key key) {
  const int stock_rows = key.rows;
  const db::Durability durability = durability_of(key.full);
  Bench& bench = g_benches[key];
  bench.path = temp_db(key, "command");
  core::StartOptions options;
  options.db_path = bench.path;
  options.background_services = false;
  options.database.writer.full_sync = durability == db::Durability::Full;
  auto started = core::Core::start(options);
  if (!started) {
    fmt::print(stderr, "{}\n", started.error().display());
    return false;
  }
  bench.core = std::move(*started);
  auto seeding = db::Connection::open(bench.path);
  if (!seeding || !db::apply_connection_pragmas(*seeding, durability) ||
      !seed(*seeding, stock_rows, key.by_variant != 0)) {
    return false;
  }
  // The dashboard read once: from then on the writer's connection keeps its
  // stock figures through every sale, as in a shop whose back office looks.
  if (auto r = bench.core->call("erp_get_dashboard_metrics", "{}", &bench.app); !r) {
    fmt::print(stderr, "{}\n", r.error());
    return false;
  }
  // The direct road's own file, migrated and seeded the same way (the bare
  // statements run on the 5-row files only).
  if (key.by_variant || key.rows != kLines) return true;
  const std::string direct_path = temp_db(key, "direct");
  {
    auto migrated = db::open_database(direct_path);
    if (!migrated) return false;
    migrated->close();
  }
  auto conn = db::Connection::open(direct_path);
  if (!conn || !db::apply_connection_pragmas(*conn, durability) || !seed(*conn, stock_rows, key.by_variant != 0) ||
      !db::keep_stock_totals(*conn) || !trust_stock_totals(*conn)) {
    return false;
  }
  bench.direct = std::move(*conn);
  return true;
}

#define CHECK(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

// The statements of one sale, written out by hand: no validation, no
// command layer, no queue.
db::DbResult<void> direct_sale(db::Connection& c, const SaleRecord& s, const std::string& payload) {
  const std::int64_t now = platform::unix_now();
  const std::int64_t net = s.total_gross - s.total_discount;
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  auto wh = one_text(c, "SELECT id FROM warehouses WHERE is_active = 1 ORDER BY is_default DESC, created_at ASC LIMIT 1;");
  if (!wh) return std::unexpected(wh.error());
  CHECK(run(c,
            "INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, account_id, "
            "status, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'COMPLETED', ?8)",
            s.id, s.receipt_no, s.total_gross, s.total_vat, s.total_discount, s.payment_method, s.account_id,
            s.created_at));
  for (const auto& it : s.items) {
    CHECK(one_int(c, "SELECT EXISTS(SELECT 1 FROM product_variants WHERE id = ?1);", it.variant_id));
    CHECK(run(c,
              "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
              "vat_amount, line_total) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
              it.id, s.id, it.variant_id, it.barcode, it.item_name, it.quantity, it.unit_price, it.vat_rate,
              it.vat_amount, it.line_total));
    CHECK(run(c, "UPDATE product_variants SET stock_quantity = stock_quantity - ?1 WHERE id = ?2 AND stock_quantity >= ?3",
              it.quantity, it.variant_id, std::numeric_limits<std::int64_t>::min() + it.quantity));
    CHECK(run(c,
              "INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at) "
              "VALUES (?1, ?2, ?3, 'SALE', ?4, ?5)",
              "mov_" + platform::uuid_v4(), it.variant_id, -it.quantity, s.receipt_no, now));
    CHECK(run(c,
              "UPDATE warehouse_stocks SET quantity = quantity - ?1, updated_at = ?2 "
              "WHERE rowid IN (SELECT rowid FROM warehouse_stocks WHERE warehouse_id = ?3 AND product_id = ?4 "
              "UNION ALL SELECT rowid FROM warehouse_stocks WHERE warehouse_id = ?3 AND variant_id = ?4 "
              "AND variant_id IS NOT NULL)",
              static_cast<double>(it.quantity), now, *wh, it.variant_id));
  }
  auto account = c.prepare_cached(
      "SELECT id, balance FROM cash_bank_accounts WHERE account_type = ?1 ORDER BY is_default DESC, created_at ASC "
      "LIMIT 1;");
  if (!account) return std::unexpected(account.error());
  CHECK(account->bind_all("CASH"));
  auto found = account->step();
  if (!found || !*found) return std::unexpected(db::DbError::internal("kasa yok"));
  const std::string account_id = account->get_text(0);
  const std::int64_t balance = account->get_int64(1) + net;
  account = db::Statement();
  CHECK(run(c, "UPDATE cash_bank_accounts SET balance = ?1 WHERE id = ?2", balance, account_id));
  CHECK(run(c,
            "INSERT INTO cash_bank_transactions (id, account_id, trans_type, amount, balance_after, reference_id, "
            "description, created_at) VALUES (?1, ?2, 'INCOME', ?3, ?4, ?5, ?6, ?7)",
            "pos_cbt_" + platform::uuid_v4(), account_id, net, balance, s.receipt_no, "POS Hızlı Satış (Nakit)", now));
  CHECK(run(c,
            "INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, "
            "retry_count, created_at) VALUES (?1, ?2, 'SALE', ?3, ?4, 'PENDING', 0, ?5)",
            "evt_" + platform::uuid_v4(), "SALE:" + s.receipt_no, s.id, payload, now));

  // The e-Archive link names the saved seller's tax number.
  auto seller = one_text(c,
                         "SELECT CASE WHEN json_valid(value) "
                         "THEN COALESCE(CAST(json_extract(value, '$.tax_number') AS TEXT), '') ELSE '' END "
                         "FROM _system_meta WHERE key = 'seller_identity'");
  if (!seller) return std::unexpected(seller.error());
  const std::string invoice_id = "INV-" + s.id;
  CHECK(one_int(c, "SELECT EXISTS(SELECT 1 FROM invoices WHERE id = ?1 OR invoice_no = ?2);", invoice_id, s.receipt_no));
  CHECK(run(c, "SAVEPOINT sale_documents"));
  CHECK(run(c,
            "INSERT OR IGNORE INTO accounts (id, account_type, code, name, tax_office, tax_number, credit_limit, "
            "current_balance, is_active, created_at) VALUES ('acc-retail-generic', 'CUSTOMER', 'CAR-PERAKENDE', "
            "'Perakende Müşteri (Nihai Tüketici)', 'Bireysel V.D.', '11111111111', 0, 0, 1, ?1)",
            now));
  const std::string uuid = platform::uuid_v4();
  CHECK(run(c,
            "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date, "
            "gross_total, discount_total, taxable_total, tax_total, net_total, status, gib_status, gib_uuid, notes, "
            "created_at) VALUES (?1, 'SALE', ?2, 'acc-retail-generic', ?3, ?4, ?4, ?5, ?6, ?7, ?8, ?9, 'APPROVED', "
            "'APPROVED', ?10, ?11, ?4)",
            invoice_id, s.receipt_no, *wh, s.created_at, s.total_gross, s.total_discount, net - s.total_vat,
            s.total_vat, net, uuid, "POS Kasa Satışı - Ödeme: " + s.payment_method));
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    const auto& it = s.items[i];
    CHECK(one_int(c, "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1);", it.variant_id));
    auto product = one_text(c,
                            "SELECT pv.template_id FROM product_variants pv JOIN products p ON p.id = pv.template_id "
                            "WHERE pv.id = ?1;",
                            it.variant_id);
    if (!product) return std::unexpected(product.error());
    CHECK(run(c,
              "INSERT INTO invoice_items (id, invoice_id, product_id, variant_id, quantity, unit_price, discount_rate, "
              "tax_rate, taxable_amount, tax_amount, total_amount, name_snapshot, code_snapshot, barcode_snapshot) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?9, ?10, ?11, ?4, ?12)",
              fmt::format("INVL-{}-{}", s.id, i), invoice_id, *product, it.variant_id,
              static_cast<double>(it.quantity), it.unit_price, it.vat_rate, it.line_total - it.vat_amount,
              it.vat_amount, it.line_total, it.item_name, it.barcode));
  }
  CHECK(run(c,
            "INSERT INTO earchive_invoices (id, sale_id, invoice_uuid, invoice_no, customer_title, customer_tax_id, "
            "total_payable, total_vat, status, ubl_xml, signed_hash, qr_code_url, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, 'Nihai Tüketici', '11111111111', ?5, ?6, 'APPROVED', ?7, NULL, ?8, ?9, ?9) "
            "ON CONFLICT (invoice_uuid) DO NOTHING",
            "einv-" + uuid, s.id, uuid, s.receipt_no, net, s.total_vat,
            "<!-- UBL-TR 1.2 e-Arşiv Belgesi: " + s.receipt_no + " -->",
            "https://earsivportal.efatura.gov.tr/fatura-dogrulama?vkn=1111111111&no=" + s.receipt_no + "&ettn=" + uuid,
            s.created_at));
  auto count = one_int(c, "SELECT COALESCE(MAX(rowid), 0) FROM journal_entries");
  if (!count) return std::unexpected(count.error());
  const std::string entry = "jrn-" + s.id;
  CHECK(run(c,
            "INSERT INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, total_debit, "
            "total_credit, is_balanced, created_at) VALUES (?1, ?2, ?3, 'SATIS', ?4, ?5, ?6, ?6, 1, ?7)",
            entry, fmt::format("YEV-{}-{}", *count + 1, platform::uuid_prefix(6)), s.created_at, invoice_id,
            s.receipt_no + " No'lu Perakende Satış Faturası (CASH)", net, now));
  constexpr std::string_view kLine =
      "INSERT INTO journal_entry_lines (id, entry_id, account_code, account_name, debit, credit, description) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
  CHECK(run(c, kLine, "jrnl-" + platform::uuid_v4(), entry, "100.01", "Merkez TL Nakit Kasa Hesabı", net,
            std::int64_t{0}, "Satış Tahsilatı: " + s.receipt_no));
  CHECK(run(c, kLine, "jrnl-" + platform::uuid_v4(), entry, "600.01", "Yurtiçi Satışlar Gelir Hesabı", std::int64_t{0},
            net - s.total_vat, "Satış Hasılatı: " + s.receipt_no));
  CHECK(run(c, kLine, "jrnl-" + platform::uuid_v4(), entry, "391.01", "Hesaplanan KDV Hesabı", std::int64_t{0},
            s.total_vat, "Satış KDV'si: " + s.receipt_no));
  CHECK(run(c, "RELEASE sale_documents"));
  return tx->commit();
}

void record_latency(const std::string& name, Clock::time_point start) {
  g_latency_us[name].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
}

// CPU time of the calling thread, in microseconds.
double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// One sale on one road, timed into its latency list.
[[nodiscard]] bool direct_road(Key key, std::int64_t i, std::string& why) {
  const SaleRecord sale = five_line_sale(fmt::format("S-{}", i));
  const std::string payload = sale_payload_text(sale);
  const auto start = Clock::now();
  if (auto r = direct_sale(g_benches[key].direct, sale, payload); !r) {
    why = r.error().display();
    return false;
  }
  record_latency("direct/" + key_name(key), start);
  return true;
}

[[nodiscard]] bool command_road(Key key, std::int64_t i, std::string& why) {
  Bench& b = g_benches[key];
  const std::string args = R"({"sale":)" + json::to_json(five_line_sale(fmt::format("S-{}", i))) + "}";
  const double cpu_before = thread_cpu_us();
  const auto start = Clock::now();
  auto r = b.core->call("record_sale", args, &b.app);
  record_latency("command/" + key_name(key), start);
  g_caller_cpu_us["command/" + key_name(key)].push_back(thread_cpu_us() - cpu_before);
  if (!r) why = r.error();
  return r.has_value();
}

// The files of one durability: the simple products' three, and with
// synchronous=NORMAL the three keyed by variant.
std::vector<Key> keys_of(int full) {
  std::vector<Key> keys;
  for (int rows : kStockRowCounts) keys.push_back({rows, full, 0});
  if (!full) {
    for (int rows : kVariantRowCounts) keys.push_back({rows, full, 1});
  }
  return keys;
}

// The roads take turns in rounds of 100 sales each (the bare statements on
// 5 stock rows, then record_sale on each file), ten rounds in all, so that
// a busy spell of a shared machine falls on every road instead of on
// whichever ran then. Within a round a road's sales follow one another, as
// when they run alone.
constexpr int kRounds = 10;
constexpr int kSalesPerRound = kSales / kRounds;

void BM_SalesInRounds(benchmark::State& state) {
  const int full = static_cast<int>(state.range(0));
  const std::vector<Key> keys = keys_of(full);
  for (Key key : keys) {
    if (!g_benches.contains(key)) return state.SkipWithError("set-up failed");
  }
  std::string why;
  for (auto _ : state) {
    std::int64_t direct = 0;
    std::map<Key, std::int64_t> sold;
    for (int round = 0; round < kRounds; ++round) {
      for (int k = 0; k < kSalesPerRound; ++k) {
        if (!direct_road({kLines, full, 0}, direct++, why)) return state.SkipWithError(why.c_str());
      }
      for (Key key : keys) {
        for (int k = 0; k < kSalesPerRound; ++k) {
          if (!command_road(key, sold[key]++, why)) return state.SkipWithError(why.c_str());
        }
      }
    }
  }
}

BENCHMARK(BM_SalesInRounds)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("full_sync")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
  for (int full : {1, 0}) {
    for (Key key : keys_of(full)) {
      if (!setup(key)) {
        std::fprintf(stderr, "set-up failed (%s)\n", key_name(key).c_str());
        return 1;
      }
    }
  }
  benchmarks::flush_written_files();
  benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  std::printf("%-56s %10s %10s %10s %10s %12s\n", "5-line sale", "sales/s", "mean µs", "p50 µs", "p99 µs",
              "caller CPU µs");
  auto line = [&](const std::string& label, const Summary& s, double cpu) {
    std::printf("%-56s %10.0f %10.0f %10.0f %10.0f %12.1f\n", label.c_str(), s.per_second, s.mean, s.p50, s.p99, cpu);
  };
  std::map<std::string, Summary> seen;
  std::map<std::string, double> caller_cpu;
  for (int full : {1, 0}) {
    const std::string direct = "direct/" + key_name({kLines, full, 0});
    seen[direct] = summarize(g_latency_us[direct]);
    line(fmt::format("direct SQL, 5 stock rows, {}", sync_name(full)), seen[direct], 0);
    for (Key key : keys_of(full)) {
      const std::string name = "command/" + key_name(key);
      seen[name] = summarize(g_latency_us[name]);
      caller_cpu[name] = summarize(g_caller_cpu_us[name]).mean;
      line(fmt::format("record_sale, {} stock rows{}, {}", key.rows, key.by_variant ? " by variant" : "",
                       sync_name(full)),
           seen[name], caller_cpu[name]);
    }
  }
  std::printf("with synchronous=FULL (the disk's flush included, p50): %.2f over bare, %.2f at 100000 rows over 1000\n",
              seen["command/5/FULL"].p50 / std::max(1.0, seen["direct/5/FULL"].p50),
              seen["command/100000/FULL"].p50 / std::max(1.0, seen["command/1000/FULL"].p50));
  // Medians: a checkpoint now and then puts a few sales far out.
  report.ratio("record_sale / the same statements bare (5 lines, 5 stock rows, p50)", seen["command/5/NORMAL"].p50,
               seen["direct/5/NORMAL"].p50, 1.3);
  report.ratio("record_sale at 100000 stock rows / at 1000 (p50)", seen["command/100000/NORMAL"].p50,
               seen["command/1000/NORMAL"].p50, 1.2);
  report.ratio("record_sale at 100000 stock rows by variant / at 1000 (p50)", seen["command/100000v/NORMAL"].p50,
               seen["command/1000v/NORMAL"].p50, 1.2);
  report.ratio("record_sale at 1000000 stock rows by variant / at 1000 (p50)", seen["command/1000000v/NORMAL"].p50,
               seen["command/1000v/NORMAL"].p50, 1.2);
  // The caller only waits: its CPU time per sale (mean) against the sale's
  // mean latency, on the 5-row file.
  report.ratio("CPU time of the waiting caller / the sale's latency (mean, NORMAL)", caller_cpu["command/5/NORMAL"],
               seen["command/5/NORMAL"].mean, 0.10);
  for (auto& [key, b] : g_benches) b.core->shutdown();
  return report.finish();
}
