// Two paths over the tables that grow with every year of a shop, on a file
// of 10 000 rows per table and one of 1 000 000: the dashboard's figures
// (erp_get_dashboard_metrics) and the deletion of a product
// (erp_delete_product). Each table (stock rows keyed by variant, sales with
// their lines, invoices with their lines) holds the file's number of rows,
// the products a tenth of it; the month's own documents are the same few
// in both files, written again at every run. Both calls go through the
// dispatcher; the two files take turns in blocks of calls. The files are
// built once in the temporary folder and reused by later runs.
//
// Every deleted product is made for it just before, outside the clock: a
// model with ten stock rows keyed by variant and a barcode. Before each
// dashboard read a stock row is sold from and a product's price changed,
// outside the clock, as a shop writes between two looks at it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "bench_files.hpp"
#include "bench_report.hpp"
#include "core/core.hpp"
#include "core/headless_app.hpp"
#include "db/database.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"
#include "platform/clock.hpp"

namespace {
using namespace pelvaro;
using Clock = std::chrono::steady_clock;

constexpr int kSmall = 10'000;
constexpr int kLarge = 1'000'000;
constexpr int kMonthDocuments = 100;

// Every table at `rows` rows (the products at a tenth), written with one
// statement per table.
db::DbResult<void> fill(db::Connection& c, int rows) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  const int products = rows / 10;
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1) ";
  const std::string statements[] = {
      "INSERT INTO accounts (id, account_type, code, name, created_at) "
      "VALUES ('acc-bench', 'CUSTOMER', 'CAR-BENCH', 'Bench Müşteri', 0)",
      "INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at) "
      "VALUES ('tpl-bench', 'TPL-BENCH', 'Model', 1000, 1000, '[]', 0)",
      series +
          "INSERT INTO products (id, product_type, code, name, unit_id, purchase_price, sale_price, min_stock_level, "
          "is_active, created_at) SELECT printf('p-%07d', i), 'VARIANT', printf('K-%07d', i), printf('Ürün %d', i), "
          "'unit-adet', 500 + i % 100, 1000 + i % 100, 3, 1, 1600000000 + i FROM n",
      series +
          "INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at) "
          "SELECT printf('pv-%07d', i), 'tpl-bench', printf('SKU-%07d', i), '{}', 10, 0 FROM n",
      series +
          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
          "SELECT printf('ws-%07d', i), 'wh-0' || (1 + i % 3), printf('p-%07d', i / 10), printf('v-%07d', i), "
          "i % 13 - 1, 0 FROM n",
      series +
          "INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, status, created_at) "
          "SELECT printf('s-%07d', i), printf('R-%07d', i), 11800, 1800, 'CASH', 'COMPLETED', 1600000000 + i FROM n",
      series +
          "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
          "vat_amount, line_total) SELECT printf('si-%07d', i), printf('s-%07d', i), printf('pv-%07d', i % ?2), "
          "'869', 'Ürün', 1, 10000, 1800, 1800, 11800 FROM n",
      series +
          "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
          "taxable_total, tax_total, net_total, status, created_at) SELECT printf('inv-%07d', i), "
          "CASE WHEN i % 4 = 0 THEN 'PURCHASE' ELSE 'SALE' END, printf('F-%07d', i), 'acc-bench', 'wh-01', "
          "1600000000 + i, 11800, 10000, 1800, 11800, 'APPROVED', 1600000000 + i FROM n",
      series +
          "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, "
          "tax_amount, total_amount) SELECT printf('ii-%07d', i), printf('inv-%07d', i), printf('p-%07d', i % ?2), "
          "1, 10000, 1800, 10000, 1800, 11800 FROM n",
  };
  for (std::size_t k = 0; k < std::size(statements); ++k) {
    auto st = c.prepare(statements[k]);
    if (!st) return std::unexpected(st.error());
    const int count = k == 2 || k == 3 ? products : rows;
    db::DbResult<void> bound{};
    if (st->parameter_count() == 1) bound = st->bind_all(count);
    if (st->parameter_count() == 2) bound = st->bind_all(count, products);
    if (!bound) return bound;
    if (auto r = st->run(); !r) return r;
  }
  return tx->commit();
}

// The month's documents, written again: as many invoices and sales in both
// files, dated now.
db::DbResult<void> write_month(db::Connection& c) {
  auto tx = db::Transaction::begin(c);
  if (!tx) return std::unexpected(tx.error());
  if (auto r = c.exec("DELETE FROM invoices WHERE id GLOB 'month-*'; DELETE FROM sales WHERE id GLOB 'month-*';");
      !r)
    return r;
  const std::int64_t now = platform::unix_now();
  auto invoice = c.prepare(
      "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
      "taxable_total, tax_total, net_total, status, created_at) VALUES (?1, ?2, ?1, 'acc-bench', 'wh-01', ?3, 11800, "
      "10000, 1800, 11800, 'APPROVED', ?3)");
  auto sale = c.prepare(
      "INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, status, created_at) "
      "VALUES (?1, ?1, 11800, 1800, 'CASH', 'COMPLETED', ?2)");
  if (!invoice) return std::unexpected(invoice.error());
  if (!sale) return std::unexpected(sale.error());
  for (int i = 0; i < kMonthDocuments; ++i) {
    if (auto r = invoice->bind_all(fmt::format("month-inv-{}", i), i % 4 ? "SALE" : "PURCHASE", now); !r) return r;
    if (auto r = invoice->run(); !r) return r;
    invoice->reset();
    if (auto r = sale->bind_all(fmt::format("month-s-{}", i), now); !r) return r;
    if (auto r = sale->run(); !r) return r;
    sale->reset();
  }
  return tx->commit();
}

// The migrated, filled file with this run's month; empty on failure.
std::string growing_file(int rows) {
  const std::string path = benchmarks::reusable_file(
      fmt::format("growing-{}.db", rows), "SELECT COUNT(*) FROM warehouse_stocks", rows,
      "DELETE FROM invoice_items; DELETE FROM invoices; DELETE FROM sale_items; DELETE FROM sales; "
      "DELETE FROM barcodes; DELETE FROM warehouse_stocks; DELETE FROM product_variants; DELETE FROM products; "
      "DELETE FROM product_templates; DELETE FROM accounts WHERE id = 'acc-bench';",
      [rows](db::Connection& c) { return fill(c, rows); });
  if (path.empty()) return path;
  auto conn = db::Connection::open(path);
  if (!conn || !db::apply_connection_pragmas(*conn, db::Durability::Normal)) return {};
  if (auto r = write_month(*conn); !r) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error().display().c_str());
    return {};
  }
  return path;
}

struct Shop {
  std::unique_ptr<core::Core> core;
  core::HeadlessApp app;
  std::string path;
  int made = 0;  // products made for deletion so far
};
std::map<int, Shop> g_shops;
std::map<std::string, std::vector<double>> g_us;

bool open_shop(int rows) {
  Shop& shop = g_shops[rows];
  shop.path = growing_file(rows);
  if (shop.path.empty()) return false;
  core::StartOptions options;
  options.db_path = shop.path;
  options.background_services = false;
  options.database.writer.full_sync = false;
  auto started = core::Core::start(options);
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error().display().c_str());
    return false;
  }
  shop.core = std::move(*started);
  return true;
}

[[nodiscard]] bool timed_call(int rows, const char* name, const std::string& args, std::string& why) {
  Shop& shop = g_shops[rows];
  const auto start = Clock::now();
  auto r = shop.core->call(name, args, &shop.app);
  g_us[fmt::format("{}/{}", name, rows)].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  if (!r) why = fmt::format("{} ({} rows): {}", name, rows, r.error());
  return r.has_value();
}

// A product to delete: a model with ten stock rows keyed by variant and a
// barcode, made on the shop's writer.
[[nodiscard]] bool make_product(int rows, std::string& id, std::string& why) {
  Shop& shop = g_shops[rows];
  id = fmt::format("del-{}-{:06}", platform::unix_now(), shop.made++);
  auto made = shop.core->db().write([id](db::Connection& c) -> db::DbResult<void> {
    auto tx = db::Transaction::begin(c);
    if (!tx) return std::unexpected(tx.error());
    auto product = c.prepare(
        "INSERT INTO products (id, product_type, code, name, unit_id, created_at) VALUES (?1, 'VARIANT', ?1, "
        "'Silinecek', 'unit-adet', 0)");
    if (!product) return std::unexpected(product.error());
    if (auto r = product->bind_all(id); !r) return r;
    if (auto r = product->run(); !r) return r;
    for (int k = 0; k < 10; ++k) {
      auto row = c.prepare(
          "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, 5, 0)");
      if (!row) return std::unexpected(row.error());
      if (auto r = row->bind_all(fmt::format("ws-{}-{}", id, k), fmt::format("wh-0{}", 1 + k % 3), id,
                                 fmt::format("v-{}-{}", id, k));
          !r)
        return r;
      if (auto r = row->run(); !r) return r;
    }
    auto barcode = c.prepare("INSERT INTO barcodes (barcode, variant_id, created_at) VALUES (?1, ?1, 0)");
    if (!barcode) return std::unexpected(barcode.error());
    if (auto r = barcode->bind_all(id); !r) return r;
    if (auto r = barcode->run(); !r) return r;
    return tx->commit();
  });
  if (!made) why = made.error().display();
  return made.has_value();
}

// What a shop writes between two looks at its dashboard, on the shop's
// writer, outside the clock: a stock row sold from and a product's purchase
// price changed, each of which the dashboard's stock figures must follow.
[[nodiscard]] bool write_stock(int rows, int turn, std::string& why) {
  Shop& shop = g_shops[rows];
  const std::string row = fmt::format("ws-{:07}", (turn * 7919) % rows);
  const std::string product = fmt::format("p-{:07}", (turn * 104729) % (rows / 10));
  auto written = shop.core->db().write([&](db::Connection& c) -> db::DbResult<void> {
    auto tx = db::Transaction::begin(c);
    if (!tx) return std::unexpected(tx.error());
    auto sold = c.prepare("UPDATE warehouse_stocks SET quantity = quantity - 1, updated_at = ?2 WHERE id = ?1");
    if (!sold) return std::unexpected(sold.error());
    if (auto r = sold->bind_all(row, platform::unix_now()); !r) return r;
    if (auto r = sold->run(); !r) return r;
    auto priced = c.prepare("UPDATE products SET purchase_price = purchase_price + 1 WHERE id = ?1");
    if (!priced) return std::unexpected(priced.error());
    if (auto r = priced->bind_all(product); !r) return r;
    if (auto r = priced->run(); !r) return r;
    return tx->commit();
  });
  if (!written) why = written.error().display();
  return written.has_value();
}

constexpr int kRounds = 8;
constexpr int kDashboardsPerBlock = 3;
constexpr int kDeletesPerBlock = 25;

void BM_InTurns(benchmark::State& state) {
  for (int rows : {kSmall, kLarge}) {
    if (!g_shops[rows].core) return state.SkipWithError("set-up failed");
  }
  std::string why;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (int rows : {kSmall, kLarge}) {
        for (int k = 0; k < kDashboardsPerBlock; ++k) {
          if (!write_stock(rows, round * kDashboardsPerBlock + k, why)) return state.SkipWithError(why.c_str());
          if (!timed_call(rows, "erp_get_dashboard_metrics", "{}", why)) return state.SkipWithError(why.c_str());
        }
      }
      for (int rows : {kSmall, kLarge}) {
        for (int k = 0; k < kDeletesPerBlock; ++k) {
          state.PauseTiming();
          std::string id;
          const bool made = make_product(rows, id, why);
          state.ResumeTiming();
          if (!made) return state.SkipWithError(why.c_str());
          if (!timed_call(rows, "erp_delete_product", fmt::format(R"({{"productId":"{}"}})", id), why)) {
            return state.SkipWithError(why.c_str());
          }
        }
      }
    }
  }
}

BENCHMARK(BM_InTurns)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int rows : {kSmall, kLarge}) {
    if (!open_shop(rows)) {
      std::fprintf(stderr, "set-up failed (%d rows)\n", rows);
      return 1;
    }
  }
  // The first look at each file counts its stock rows; later ones take the
  // figures the writer's connection keeps.
  for (int rows : {kSmall, kLarge}) {
    std::string why;
    if (!timed_call(rows, "erp_get_dashboard_metrics", "{}", why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    const std::string name = fmt::format("erp_get_dashboard_metrics/{}", rows);
    std::printf("erp_get_dashboard_metrics, first call (counts the stock rows): %.0f µs at %d rows\n",
                g_us[name].back(), rows);
    g_us[name].clear();
  }
  benchmarks::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  auto p50 = [](const std::string& name) { return benchmarks::median(g_us[name]); };
  for (const char* name : {"erp_get_dashboard_metrics", "erp_delete_product"}) {
    std::printf("%s p50: %.0f µs at %d rows, %.0f µs at %d rows\n", name, p50(fmt::format("{}/{}", name, kSmall)),
                kSmall, p50(fmt::format("{}/{}", name, kLarge)), kLarge);
  }
  report.ratio("erp_get_dashboard_metrics at 1000000 rows / at 10000 (p50)",
               p50(fmt::format("erp_get_dashboard_metrics/{}", kLarge)),
               p50(fmt::format("erp_get_dashboard_metrics/{}", kSmall)), 1.5);
  report.ratio("erp_delete_product at 1000000 rows / at 10000 (p50)",
               p50(fmt::format("erp_delete_product/{}", kLarge)), p50(fmt::format("erp_delete_product/{}", kSmall)),
               1.5);
  for (auto& [rows, shop] : g_shops) shop.core->shutdown();
  return report.finish();
}
