// The dashboard's twelve figures on an empty shop, on a fixture, at the
// month's edges in local time, and when a figure cannot be read; the stock
// figures kept by the writer's connection through every command that writes
// stock, and counted afresh after another process's write.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "db/stock_totals.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/civil_time.hpp"
#include "platform/clock.hpp"
#include "support/core_fixture.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"
#include "support/wall_clock.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro {
namespace {

using json = nlohmann::ordered_json;

class DashboardTest : public test::CoreFixture {
 protected:
  json metrics() {
    auto r = call("erp_get_dashboard_metrics");
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? json::parse(*r) : json();
  }
};

constexpr const char* kZeros =
    R"({"total_products":0,"total_stock_quantity":0.0,"critical_stock_count":0,"total_stock_cost_kurus":0,)"
    R"("total_customer_receivables_kurus":0,"total_supplier_payables_kurus":0,"total_cash_bank_kurus":0,)"
    R"("monthly_sales_kurus":0,"monthly_purchases_kurus":0,"monthly_expenses_kurus":0,"monthly_sales_vat_kurus":0,)"
    R"("monthly_purchases_vat_kurus":0})";

TEST_F(DashboardTest, AnEmptyShopAnswersZeros) { EXPECT_EQ(metrics().dump(), json::parse(kZeros).dump()); }

TEST_F(DashboardTest, FiguresOfAFixture) {
  // The shop's month (its zone, not the machine's); an invoice dated next
  // month is not this month's.
  const auto month = platform::local_month_span(platform::unix_now());
  exec("CREATE TABLE t AS SELECT " + std::to_string(month.begin) + " AS month, unixepoch() AS now;");
  exec(R"sql(
    INSERT INTO products (id, code, name, unit_id, purchase_price, min_stock_level, is_active, created_at) VALUES
      ('pA', 'A', 'A', 'unit-adet', 100, 5, 1, 0),
      ('pB', 'B', 'B', 'unit-adet', 333, 0, 1, 0),
      ('pC', 'C', 'C', 'unit-adet', 50, NULL, 1, 0),
      ('pD', 'D', 'D', 'unit-adet', 10, 5, 0, 0),
      ('pE', 'E', 'E', 'unit-adet', 10, 5, 1, 0);
    INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES
      ('s1', 'wh-01', 'pA', 3, 0), ('s2', 'wh-02', 'pA', 3, 0), ('s3', 'wh-01', 'pB', 1.5, 0),
      ('s4', 'wh-01', 'pC', -4, 0), ('s5', 'wh-01', 'pD', 100, 0);
    INSERT INTO accounts (id, account_type, code, name, current_balance, is_active, created_at) VALUES
      ('c1', 'CUSTOMER', 'C1', 'C1', 1000, 1, 0), ('c2', 'CUSTOMER', 'C2', 'C2', -400, 1, 0),
      ('c3', 'CUSTOMER', 'C3', 'C3', 5000, 0, 0), ('s1', 'SUPPLIER', 'S1', 'S1', -700, 1, 0),
      ('s2', 'SUPPLIER', 'S2', 'S2', 200, 1, 0);
    UPDATE cash_bank_accounts SET balance = CASE id WHEN 'cb-01' THEN 2500 WHEN 'cb-02' THEN -500 ELSE 0 END;
    INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, status, created_at)
      SELECT 'x1', 'R-1', 1180, 180, 0, 'CASH', 'COMPLETED', now FROM t UNION ALL
      SELECT 'x2', 'R-2', 600, 50, 100, 'CASH', 'COMPLETED', now FROM t UNION ALL
      SELECT 'x3', 'R-3', 700, 70, 0, 'CASH', 'CANCELLED', now FROM t UNION ALL
      SELECT 'x4', 'R-4', 800, 80, 0, 'CASH', 'COMPLETED', now FROM t UNION ALL
      SELECT 'x5', 'R-5', 300, 30, 0, 'CASH', 'COMPLETED', now FROM t UNION ALL
      SELECT 'x6', 'R-6', 900, 90, 0, 'CASH', 'COMPLETED', month - 1 FROM t;
    INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total,
                          taxable_total, tax_total, net_total, status, created_at)
      SELECT 'INV-x1', 'SALE', 'F-1', 'c1', 'wh-01', now, 1180, 1000, 180, 1180, 'APPROVED', 0 FROM t UNION ALL
      SELECT 'INV-x5', 'SALE', 'F-5', 'c1', 'wh-01', now, 300, 270, 30, 300, 'CANCELLED', 0 FROM t UNION ALL
      SELECT 'draft', 'SALE', 'F-D', 'c1', 'wh-01', now, 999, 900, 99, 999, 'DRAFT', 0 FROM t UNION ALL
      SELECT 'next', 'SALE', 'F-N', 'c1', 'wh-01', now + 40 * 86400, 50, 41, 9, 50, 'APPROVED', 0 FROM t UNION ALL
      SELECT 'buy', 'PURCHASE', 'R-4', 's1', 'wh-01', now, 400, 328, 72, 400, 'APPROVED', 0 FROM t UNION ALL
      SELECT 'old', 'PURCHASE', 'F-O', 's1', 'wh-01', month - 1, 77, 70, 7, 77, 'APPROVED', 0 FROM t;
    INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at)
      SELECT 'e1', 'exp-kira', 'cb-01', 250, now, now FROM t UNION ALL
      SELECT 'e2', 'exp-kira', 'cb-01', 999, month - 1, now FROM t;
    -- The customers' own cards count in the receivables: what each owes, when above zero.
    INSERT INTO customer_ledger_entries (id, customer_id, entry_type, amount, description, created_at) VALUES
      ('l1', 'cust-001', 'DEBIT', 900, 'v', 0), ('l2', 'cust-001', 'CREDIT', 100, 't', 0),
      ('l3', 'cust-002', 'CREDIT', 50, 't', 0);
  )sql");
  // R-4 counts: the supplier's invoice that carries its number is not its own.
  EXPECT_EQ(metrics().dump(),
            R"({"total_products":4,"total_stock_quantity":3.5,"critical_stock_count":1,"total_stock_cost_kurus":1100,)"
            R"("total_customer_receivables_kurus":6800,"total_supplier_payables_kurus":700,"total_cash_bank_kurus":2000,)"
            R"("monthly_sales_kurus":2480,"monthly_purchases_kurus":400,"monthly_expenses_kurus":250,)"
            R"("monthly_sales_vat_kurus":310,"monthly_purchases_vat_kurus":72})");
}

// The month's income statement: net sales VAT excluded (an approved sales
// invoice and a till sale no invoice covers), the cost of what they sold at
// purchase price, not the month's purchases; last month's and a cancelled
// invoice left out.
TEST_F(DashboardTest, MonthFinancialsAreTheBooksIncomeStatement) {
  const auto month = platform::local_month_span(platform::unix_now());
  exec("CREATE TABLE t AS SELECT " + std::to_string(month.begin) + " AS month, unixepoch() AS now;");
  exec(R"sql(
    PRAGMA foreign_keys = OFF;  -- a till line of the simple product itself, no variant row
    INSERT INTO products (id, code, name, unit_id, purchase_price, is_active, created_at) VALUES
      ('pA', 'A', 'A', 'unit-adet', 620, 1, 0);
    INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('c1', 'CUSTOMER', 'C1', 'C1', 0);
    INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total,
                          taxable_total, tax_total, net_total, status, created_at)
      SELECT 'i1', 'SALE', 'F-1', 'c1', 'wh-01', now, 3600, 3000, 600, 3600, 'APPROVED', 0 FROM t UNION ALL
      SELECT 'i2', 'SALE', 'F-2', 'c1', 'wh-01', now, 1200, 1000, 200, 1200, 'CANCELLED', 0 FROM t UNION ALL
      SELECT 'i3', 'SALE', 'F-3', 'c1', 'wh-01', month - 1, 1200, 1000, 200, 1200, 'APPROVED', 0 FROM t UNION ALL
      SELECT 'b1', 'PURCHASE', 'A-1', 'c1', 'wh-01', now, 99000, 82500, 16500, 99000, 'APPROVED', 0 FROM t;
    INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, tax_amount,
                               total_amount) VALUES
      ('l1', 'i1', 'pA', 3, 1200, 2000, 3000, 600, 3600), ('l2', 'i2', 'pA', 1, 1200, 2000, 1000, 200, 1200),
      ('l3', 'i3', 'pA', 1, 1200, 2000, 1000, 200, 1200), ('l4', 'b1', 'pA', 100, 990, 2000, 82500, 16500, 99000);
    INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, status, created_at)
      SELECT 's1', 'R-1', 2500, 200, 100, 'CASH', 'COMPLETED', now FROM t;
    INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, vat_amount,
                            line_total) VALUES ('si1', 's1', 'pA', 'b', 'A', 2, 1250, 2000, 200, 2400);
    INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at)
      SELECT 'e1', 'exp-kira', 'cb-01', 250, now, now FROM t;
  )sql");
  // Net sales 3000 + (2500 - 100 - 200); cost (3 + 2) × 620; less 250 of expenses.
  EXPECT_EQ(ok("erp_get_month_financials"),
            R"({"net_sales_kurus":5200,"cost_of_goods_sold_kurus":3100,"gross_profit_kurus":2100,"expenses_kurus":250,)"
            R"("net_profit_kurus":1850})");
}

// Stock quantities whose sum no double holds exactly are shown as the sum
// to three decimals without float noise, as the API's report shows them.
TEST_F(DashboardTest, TheStockQuantityCarriesThreeDecimalsAtMost) {
  struct Case {
    const char* quantities;
    const char* shown;
  };
  const Case cases[] = {{"(1.1), (2.2)", "3.3"}, {"(0.1), (0.2), (-0.7)", "-0.4"}, {"(2.5), (0.125)", "2.625"}};
  exec("INSERT INTO products (id, code, name, unit_id, purchase_price, is_active, created_at) VALUES "
       "('pK', 'K', 'Kumaş', 'unit-adet', 100, 1, 0)");
  for (const Case& c : cases) {
    exec(std::string("DELETE FROM warehouse_stocks; WITH q(v) AS (VALUES ") + c.quantities +
         ") INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) "
         "SELECT 's' || n, 'wh-0' || n, 'pK', v, 0 FROM (SELECT ROW_NUMBER() OVER () AS n, v FROM q)");
    auto r = call("erp_get_dashboard_metrics");
    ASSERT_TRUE(r) << r.error();
    EXPECT_NE(r->find(std::string("\"total_stock_quantity\":") + c.shown + ","), std::string::npos)
        << c.quantities << ": " << *r;
  }
}

TEST_F(DashboardTest, SalesTotalsSaturate) {
  exec(R"sql(
    INSERT INTO accounts (id, account_type, code, name, created_at) VALUES ('c1', 'CUSTOMER', 'C1', 'C1', 0);
    INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total,
                          taxable_total, tax_total, net_total, created_at) VALUES
      ('big', 'SALE', 'F-1', 'c1', 'wh-01', unixepoch(), 0, 0, 9223372036854775000, 9223372036854775000, 0);
    INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) VALUES
      ('x1', 'R-1', 5000, 5000, 'CASH', unixepoch());
  )sql");
  const json m = metrics();
  EXPECT_EQ(m["monthly_sales_kurus"], 9223372036854775807);
  EXPECT_EQ(m["monthly_sales_vat_kurus"], 9223372036854775807);
}

TEST_F(DashboardTest, AFigureThatCannotBeReadFailsTheAnswer) {
  struct Case {
    const char* setup;
    const char* error;
  };
  const Case cases[] = {
      // Figures past any bound the commands let in (planted here) are told in
      // words.
      {"UPDATE cash_bank_accounts SET balance = 9223372036854775807",
       "Bir toplam ya da tutar saklanabilecek en büyük sayıyı aşıyor (sayı taşması); işlem yapılamadı. Aşırı büyük "
       "girilmiş tutar ya da miktarları düzeltip yeniden deneyin."},
      {"UPDATE cash_bank_accounts SET balance = 0; DROP TABLE expenses", "no such table: expenses"},
  };
  for (const auto& c : cases) {
    exec(c.setup);
    auto r = call("erp_get_dashboard_metrics");
    ASSERT_FALSE(r) << c.setup;
    EXPECT_EQ(r.error(), std::string("SQLite Veritabanı Hatası: ") + c.error);
  }
}

// The month starts at local midnight of the 1st, not at UTC midnight.
TEST(DashboardCliTest, MonthStartsAtLocalMidnight) {
  using namespace std::chrono;
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
  // Istanbul is UTC+3: 01:30 on 1 March is 22:30 UTC on 28 February, and
  // 23:30 on 28 February is 20:30 UTC.
  const auto utc = [](year_month_day d, hours h, minutes m) {
    return (sys_days{d} + h + m).time_since_epoch() / 1s;
  };
  const auto inside = utc(2026y / February / 28, 22h, 30min);
  const auto before = utc(2026y / February / 28, 20h, 30min);
  test::inspect_exec(db, "INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) VALUES "
                         "('in', 'R-1', 1000, 100, 'CASH', " + std::to_string(inside) + "), "
                         "('out', 'R-2', 7000, 700, 'CASH', " + std::to_string(before) + ");"
                         "INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at) "
                         "VALUES ('e-in', 'exp-kira', 'cb-01', 40, " + std::to_string(inside) + ", 0), "
                         "('e-out', 'exp-kira', 'cb-01', 90, " + std::to_string(before) + ", 0);");
  auto r = test::run_process(test::at_wall_clock("2026-03-15 12:00:00",
                                                {PELVARO_CLI_PATH, "--db", db, "call", "erp_get_dashboard_metrics"}),
                             {{"TZ", "Europe/Istanbul"}, {"PELVARO_LOG", "off"}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const json m = json::parse(r.out);
  EXPECT_EQ(m["monthly_sales_kurus"], 1000);
  EXPECT_EQ(m["monthly_sales_vat_kurus"], 100);
  EXPECT_EQ(m["monthly_expenses_kurus"], 40);
}

// The month ends at local midnight of the next 1st: at 23:59 on the last day
// a record of 00:01 on the 1st is next month's, and at 00:01 on the 1st the
// records of the last evening are last month's.
TEST(DashboardCliTest, RecordsAroundMidnightOfTheFirstFallInTheirOwnMonth) {
  test::TempDir dir;
  const std::string db = dir.file("pelvaro.db");
  ASSERT_EQ(test::run_cli(db, {"migrate"}).exit_code, 0);
  // Istanbul is UTC+3: 23:59 on 31 January is 20:59 UTC, 00:01 on 1 February
  // is 21:01 UTC on 31 January.
  const std::int64_t january = 1769893140;   // 2026-01-31 23:59:00 +03:00
  const std::int64_t february = 1769893260;  // 2026-02-01 00:01:00 +03:00
  const auto plant = [&](const std::string& tag, std::int64_t at, std::int64_t amount) {
    const std::string t = std::to_string(at);
    const std::string a = std::to_string(amount);
    test::inspect_exec(
        db, "PRAGMA foreign_keys = OFF; INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at) VALUES ('s-" + tag +
                "', 'R-" + tag + "', " + a + ", 1, 'CASH', " + t + ");"
                "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
                "taxable_total, tax_total, net_total, status, created_at) VALUES "
                "('fs-" + tag + "', 'SALE', 'FS-" + tag + "', 'acc-retail-generic', 'wh-01', " + t + ", 0, 0, 2, " +
                a + "0, 'APPROVED', 0), "
                "('fa-" + tag + "', 'PURCHASE', 'FA-" + tag + "', 'acc-retail-generic', 'wh-01', " + t + ", 0, 0, 3, " +
                a + "00, 'APPROVED', 0);"
                "INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at) "
                "VALUES ('e-" + tag + "', 'exp-kira', 'cb-01', " + a + ", " + t + ", 0);");
  };
  plant("jan", january, 1);
  plant("feb", february, 7);
  struct Case {
    const char* clock;  // the shop's wall clock
    std::int64_t amount;
  };
  for (const Case c : {Case{"2026-01-31 23:59:30", 1}, Case{"2026-02-01 00:01:30", 7}}) {
    auto r = test::run_process(test::at_wall_clock(c.clock, {PELVARO_CLI_PATH, "--db", db, "call",
                                                            "erp_get_dashboard_metrics"}),
                               {{"TZ", "Europe/Istanbul"}, {"PELVARO_LOG", "off"},
                                {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const json m = json::parse(r.out);
    EXPECT_EQ(m["monthly_sales_kurus"], c.amount * 10 + c.amount) << c.clock;
    EXPECT_EQ(m["monthly_sales_vat_kurus"], 2 + 1) << c.clock;
    EXPECT_EQ(m["monthly_purchases_kurus"], c.amount * 100) << c.clock;
    EXPECT_EQ(m["monthly_purchases_vat_kurus"], 3) << c.clock;
    EXPECT_EQ(m["monthly_expenses_kurus"], c.amount) << c.clock;
  }
}

class KeptStockFiguresTest : public DashboardTest {
 protected:
  struct Kept {
    bool trusted = false;
    db::StockTotals totals;
  };

  // The figures as the writer's connection keeps them, read as they stand
  // (no count).
  Kept kept() {
    auto r = db().write([](db::Connection& c) -> db::DbResult<Kept> {
      auto st = TRY(c.prepare("SELECT trusted, whole_quantity + fraction_quantity, critical_products, stock_cost, "
                              "active_products FROM kept_stock_totals"));
      if (!TRY(st.step())) return Kept{};
      return Kept{st.get_int64(0) == 1, {st.get_double(1), st.get_int64(2), st.get_int64(3), st.get_int64(4)}};
    });
    EXPECT_TRUE(r) << (r ? "" : r.error().display());
    return r ? *r : Kept{};
  }

  // A full count on a connection of the test's own.
  db::StockTotals counted() {
    auto conn = test::open_inspector(path_);
    auto r = db::count_stock_totals(conn);
    EXPECT_TRUE(r) << (r ? "" : r.error().display());
    return r ? *r : db::StockTotals{};
  }

  void expect_dashboard_equals(const db::StockTotals& t, const std::string& step) {
    const json m = metrics();
    EXPECT_EQ(m["total_stock_quantity"].get<double>(), t.quantity) << step;
    EXPECT_EQ(m["critical_stock_count"].get<std::int64_t>(), t.critical_products) << step;
    EXPECT_EQ(m["total_stock_cost_kurus"].get<std::int64_t>(), t.cost_kurus) << step;
    EXPECT_EQ(m["total_products"].get<std::int64_t>(), t.active_products) << step;
  }

  static std::string card(const std::string& code, std::int64_t price, double level, double stock) {
    return json{{"payload",
                 {{"product_type", "SIMPLE"}, {"code", code}, {"name", "Ürün " + code}, {"unit_id", "unit-adet"},
                  {"vat_rate", 1000}, {"purchase_price", price}, {"sale_price", price * 2},
                  {"min_stock_level", level}, {"barcodes", json::array()}, {"initial_stock", stock},
                  {"warehouse_id", "wh-01"}}}}
        .dump();
  }

  static std::string sale(const std::string& receipt, const std::string& product, int quantity) {
    return json{{"sale",
                 {{"id", "S-" + receipt}, {"receipt_no", receipt}, {"total_gross", 200 * quantity}, {"total_vat", 0},
                  {"total_discount", 0}, {"payment_method", "CASH"}, {"account_id", nullptr},
                  {"items", {{{"id", "L-" + receipt}, {"variant_id", product}, {"barcode", ""},
                              {"item_name", "Ürün"}, {"quantity", quantity}, {"unit_price", 200}, {"vat_rate", 0},
                              {"vat_amount", 0}, {"line_total", 200 * quantity}}}},
                  {"created_at", 1700000000}}}}
        .dump();
  }

  static std::string invoice(const std::string& type, const std::string& no, const std::string& product,
                             double quantity) {
    return json{{"payload",
                 {{"invoice_type", type}, {"invoice_no", no}, {"account_id", "acc-retail-generic"},
                  {"warehouse_id", "wh-01"}, {"issue_date", 1735732800}, {"due_date", nullptr}, {"notes", nullptr},
                  {"items", {{{"product_id", product}, {"variant_id", nullptr}, {"quantity", quantity},
                              {"unit_price", 100}, {"discount_rate", 0}, {"tax_rate", 0}, {"title_snapshot", nullptr},
                              {"code_snapshot", nullptr}, {"barcode_snapshot", nullptr}}}}}}}
        .dump();
  }

  static json import_row(const std::string& id, const std::string& code, std::int64_t price, double level,
                         double stock, const std::string& warehouse) {
    return {{"id", id}, {"product_type", "SIMPLE"}, {"code", code}, {"name", "Ürün " + code},
            {"category_id", nullptr}, {"brand_id", nullptr}, {"unit_id", "unit-adet"}, {"vat_rate", 1000},
            {"purchase_price", price}, {"sale_price", price * 2}, {"min_stock_level", level},
            {"barcodes", json::array()}, {"initial_stock", stock}, {"warehouse_id", warehouse}};
  }

  static std::string import_rows(const std::vector<json>& rows) { return json{{"products", rows}}.dump(); }

  // A model's card ("p-model", code MDL-1, bought at 150) at `level`.
  static json model_fields(double level) {
    return {{"id", "p-model"}, {"product_type", "VARIANT"}, {"code", "MDL-1"}, {"name", "Model Gömlek"},
            {"unit_id", "unit-adet"}, {"vat_rate", 1000}, {"purchase_price", 150}, {"sale_price", 400},
            {"min_stock_level", level}, {"barcodes", json::array()}};
  }
  static std::string model_card(double level) { return json{{"payload", model_fields(level)}}.dump(); }
  static std::string model_update(double level) { return json{{"payload", model_fields(level)}}.dump(); }

  struct Cell {
    std::string color, size;
    std::int64_t quantity;
  };
  // Cells of p-model's matrix at a cost of 150 a piece.
  static std::string matrix(const std::vector<Cell>& cells) {
    json variants = json::array();
    for (const Cell& c : cells) {
      variants.push_back({{"color", c.color}, {"size", c.size}, {"quantity", c.quantity}, {"cost_price_kurus", 150}});
    }
    return json{{"request", {{"template_id", "p-model"}, {"variants", variants}}}}.dump();
  }

  std::string product_id(const std::string& code) {
    return query_text("SELECT id FROM products WHERE code = '" + code + "' AND is_active = 1");
  }
};

// Every command that writes stock rows or the products they count by keeps
// the figures equal to a full count, without counting again; so does one
// that fails half-way.
// The writer's connection makes its figures' table and triggers at the
// first read of the dashboard, not at the open: the writes before it run
// none of them, and the figures from then on follow every write.
TEST_F(KeptStockFiguresTest, TheFiguresAreKeptFromTheirFirstReadOn) {
  ok("erp_create_product", card("A", 100, 5, 6));
  ok("record_sale", sale("R-0", product_id("A"), 1));
  const auto made = [&] {
    auto r = db().write([](db::Connection& c) -> db::DbResult<std::int64_t> {
      auto st = TRY(c.prepare("SELECT COUNT(*) FROM temp.sqlite_schema WHERE name LIKE 'kept_stock_%'"));
      return TRY(st.step()) ? st.get_int64(0) : -1;
    });
    return r ? *r : -1;
  };
  EXPECT_EQ(made(), 0) << "made at the open, or by a write";
  expect_dashboard_equals(counted(), "first read");
  EXPECT_EQ(made(), 12);  // the table and its eleven triggers
  ok("record_sale", sale("R-1", product_id("A"), 2));
  ASSERT_TRUE(kept().trusted);
  EXPECT_EQ(kept().totals, counted());
  expect_dashboard_equals(counted(), "after a sale");
}

TEST_F(KeptStockFiguresTest, EveryStockWriteKeepsTheFiguresEqualToAFullCount) {
  ok("erp_create_product", card("A", 100, 5, 6));
  ok("erp_create_product", card("B", 333, 0, 1.5));
  ok("erp_create_product", card("C", 50, 2, 0));
  const std::string a = product_id("A"), b = product_id("B"), c = product_id("C");
  // The first read counts; from then on the writer's connection keeps them.
  expect_dashboard_equals(counted(), "first read");
  ASSERT_TRUE(kept().trusted);

  struct Step {
    std::string what;
    std::string command;
    std::string args;
    bool succeeds = true;
  };
  const std::vector<Step> steps = {
      {"a sale", "record_sale", sale("R-1", a, 2)},
      {"a sale of a product without a row in the warehouse", "record_sale", sale("R-2", c, 3)},
      {"a transfer", "erp_execute_stock_transfer",
       json{{"fromWarehouseId", "wh-01"}, {"toWarehouseId", "wh-02"}, {"productId", a}, {"quantity", 1}}.dump()},
      {"a list transfer", "erp_execute_bulk_stock_transfer",
       json{{"fromWarehouseId", "wh-01"}, {"toWarehouseId", "wh-03"},
            {"items", {{{"product_id", a}, {"quantity", 1.0}}, {{"product_id", b}, {"quantity", 0.5}}}}}
           .dump()},
      {"a count", "erp_execute_stock_count",
       json{{"payload", {{"warehouse_id", "wh-02"}, {"product_id", a}, {"counted_quantity", 7.25}, {"notes", nullptr}}}}
           .dump()},
      {"bulk stock", "erp_bulk_update_stocks",
       json{{"items", {{{"product_id", a}, {"quantity", 3}}, {{"product_id", c}, {"quantity", 9}}}},
            {"warehouseId", "wh-03"}}
           .dump()},
      {"a purchase invoice", "erp_save_invoice", invoice("PURCHASE", "F-1", b, 4)},
      {"a sale invoice", "erp_save_invoice", invoice("SALE", "F-2", b, 1)},
      {"a price and level change", "erp_update_product",
       json{{"payload",
             {{"id", a}, {"product_type", "SIMPLE"}, {"code", "A"}, {"name", "Ürün A"}, {"unit_id", "unit-adet"},
              {"vat_rate", 1000}, {"purchase_price", 250}, {"sale_price", 500}, {"min_stock_level", 8},
              {"barcodes", json::array()}, {"current_stock", 2}, {"warehouse_id", "wh-01"}}}}
           .dump()},
      {"a product imported with stock", "erp_bulk_create_products",
       json{{"products",
             {{{"id", "p-imp"}, {"product_type", "SIMPLE"}, {"code", "IMP"}, {"name", "İthal"},
               {"category_id", nullptr}, {"brand_id", nullptr}, {"unit_id", "unit-adet"}, {"vat_rate", 1000},
               {"purchase_price", 70}, {"sale_price", 140}, {"min_stock_level", 4}, {"barcodes", json::array()},
               {"initial_stock", 3}, {"warehouse_id", "wh-02"}}}}}
           .dump()},
      {"an import over an existing product, one product twice, a row the database refuses and a refused row",
       "erp_bulk_create_products", import_rows({import_row(a, "A", 300, 3, 10, "wh-01"),
                                                import_row("p-twice", "TW", 20, 1, 0.75, "wh-02"),
                                                import_row("p-twice", "TW", 30, 2, 1.25, "wh-02"),
                                                import_row("p-bad", "BAD", 10, 1, 2, "wh-yok"),
                                                import_row("p-neg", "NEG", -5, 1, 2, "wh-01")})},
      {"an import whose text breaks off after its first row", "erp_bulk_create_products",
       "{\"products\":[" + import_row("p-cut", "CUT", 10, 1, 4, "wh-01").dump() + ",{\"name\":", false},
      {"a sale that fails (its two lines share one id)", "record_sale",
       json{{"sale",
             {{"id", "S-X"}, {"receipt_no", "R-X"}, {"total_gross", 400}, {"total_vat", 0}, {"total_discount", 0},
              {"payment_method", "CASH"}, {"account_id", nullptr},
              {"items", {{{"id", "L-X1"}, {"variant_id", a}, {"barcode", ""}, {"item_name", "Ürün"},
                          {"quantity", 1}, {"unit_price", 200}, {"vat_rate", 0}, {"vat_amount", 0},
                          {"line_total", 200}},
                         {{"id", "L-X1"}, {"variant_id", c}, {"barcode", ""}, {"item_name", "Ürün"},
                          {"quantity", 1}, {"unit_price", 200}, {"vat_rate", 0}, {"vat_amount", 0},
                          {"line_total", 200}}}},
              {"created_at", 1700000000}}}}
           .dump(),
       false},
      {"a product deleted", "erp_delete_product", json{{"productId", "p-imp"}}.dump()},
      {"products deleted in bulk (one of them sold: deactivated)", "erp_bulk_delete_products",
       json{{"productIds", {c, "p-none"}}}.dump()},
      {"a product reactivated", "erp_reactivate_product",
       json{{"productId", c}, {"initialStock", 5}, {"barcode", nullptr}}.dump()},
      {"a model's card", "erp_create_product", model_card(12)},
      {"the model's matrix", "batch_create_matrix_variants", matrix({{"Siyah", "M", 4}, {"Beyaz", "L", 9}})},
      {"a matrix that takes pieces back and moves the model out of the critical ones", "batch_create_matrix_variants",
       matrix({{"Siyah", "M", -3}, {"Mavi", "S", 20}})},
      {"the model's card with a new level", "erp_update_product", model_update(40)},
      {"the model archived", "erp_archive_product", json{{"productId", "p-model"}}.dump()},
      {"the model's matrix while archived", "batch_create_matrix_variants", matrix({{"Beyaz", "L", 2}})},
      {"the model back", "erp_reactivate_product", json{{"productId", "p-model"}}.dump()},
  };
  for (const Step& s : steps) {
    auto r = call(s.command, s.args);
    EXPECT_EQ(bool(r), s.succeeds) << s.what << ": " << (r ? *r : r.error());
    const Kept k = kept();
    const db::StockTotals full = counted();
    EXPECT_TRUE(k.trusted) << s.what;
    EXPECT_EQ(k.totals, full) << s.what << ": kept " << k.totals.quantity << "/" << k.totals.critical_products << "/"
                              << k.totals.cost_kurus << ", counted " << full.quantity << "/" << full.critical_products
                              << "/" << full.cost_kurus;
    expect_dashboard_equals(full, s.what);
  }
  // A model counted by its variants keeps them too.
  const std::string variant = query_text("SELECT id FROM product_variants WHERE template_id = 'p-model' ORDER BY id LIMIT 1");
  ok("erp_execute_stock_count",
     json{{"payload",
           {{"warehouse_id", "wh-01"}, {"product_id", "p-model"}, {"counted_quantity", 0}, {"notes", nullptr},
            {"variants", {{{"variant_id", variant}, {"counted_quantity", 1}}}}}}}
         .dump());
  EXPECT_TRUE(kept().trusted);
  EXPECT_EQ(kept().totals, counted());
  expect_dashboard_equals(counted(), "a model counted by its variants");
  // The steps moved every figure; the import kept what it should.
  EXPECT_NE(counted().critical_products, 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM products WHERE id IN ('p-bad', 'p-neg', 'p-cut')"), 0);
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM warehouse_stocks WHERE product_id = 'p-twice' AND quantity = 1.25"), 1);
  EXPECT_EQ(query_int("SELECT purchase_price FROM products WHERE id = 'p-twice'"), 30);
}

// A model's variants are its stock: the product list shows their sum, the
// dashboard counts and values them, and both call the same products
// critical (a level above zero and the whole stock at or below it; a
// product without stock counts too).
TEST_F(KeptStockFiguresTest, AModelsVariantsAreItsStockInTheListAndTheDashboard) {
  ok("erp_create_product", card("S1", 100, 5, 88));
  ok("erp_create_product", card("S2", 100, 5, 2));
  ok("erp_create_product", card("S3", 100, 5, 0));
  ok("erp_create_product", model_card(5));
  auto critical_in_list = [&] {
    int n = 0;
    for (const auto& row : json::parse(ok("erp_list_products"))) {
      const double level = row["min_stock_level"].get<double>();
      if (level > 0 && row["total_stock"].get<double>() <= level) ++n;
    }
    return n;
  };
  EXPECT_EQ(metrics()["critical_stock_count"], 3);
  EXPECT_EQ(critical_in_list(), 3);

  // 4 colours by 5 sizes, 209 pieces.
  std::vector<Cell> cells;
  const std::vector<std::string> colors = {"Siyah", "Beyaz", "Lacivert", "Kırmızı"};
  const std::vector<std::string> sizes = {"S", "M", "L", "XL", "XXL"};
  std::int64_t pieces = 0;
  for (std::size_t c = 0; c < colors.size(); ++c) {
    for (std::size_t z = 0; z < sizes.size(); ++z) {
      const auto q = static_cast<std::int64_t>(c * 5 + z + 1);
      cells.push_back({colors[c], sizes[z], q});
      pieces += q;
    }
  }
  pieces -= 1;
  cells.front().quantity = 0;  // a cell left at zero makes its variant with no stock
  ASSERT_EQ(pieces, 209);
  ok("batch_create_matrix_variants", matrix(cells));

  for (const auto& row : json::parse(ok("erp_list_products"))) {
    if (row["id"] == "p-model") {
      EXPECT_EQ(row["total_stock"].get<double>(), 209.0);
    }
  }
  const json m = metrics();
  EXPECT_EQ(m["total_stock_quantity"].get<double>(), 88.0 + 2.0 + 209.0);
  EXPECT_EQ(m["total_stock_cost_kurus"], 90 * 100 + 209 * 150);
  EXPECT_EQ(m["critical_stock_count"], 2);
  EXPECT_EQ(critical_in_list(), 2);
  EXPECT_EQ(kept().totals, counted());
}

// A model's own stock row, which no road writes but an older file may
// hold, is stock of nothing: the figures leave it out whether they are
// counted afresh or kept through the writes that touch it, as the product
// list does.
TEST_F(KeptStockFiguresTest, AModelsOwnStockRowCountsInNoFigure) {
  ok("erp_create_product", card("S1", 100, 5, 8));
  ok("erp_create_product", model_card(30));
  ok("batch_create_matrix_variants", matrix({{"Siyah", "M", 4}, {"Beyaz", "L", 15}}));
  const auto stray = [&](const std::string& sql) {
    auto r = db().write([&](db::Connection& c) { return c.exec(sql); });
    ASSERT_TRUE(r) << sql;
  };
  // Before the first read: the recount meets it.
  stray("INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
        "VALUES ('ws-stray', 'wh-01', 'p-model', NULL, 19, 0)");
  const db::StockTotals expected{8.0 + 19.0, 1, 8 * 100 + 19 * 150, 2};  // the model critical at 30
  EXPECT_EQ(counted(), expected);
  expect_dashboard_equals(expected, "first read");
  for (const auto& row : json::parse(ok("erp_list_products"))) {
    if (row["id"] == "p-model") {
      EXPECT_EQ(row["total_stock"].get<double>(), 19.0);
    }
  }
  // Kept from then on: writes of the stray row and of its model's card.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"the stray row raised", "UPDATE warehouse_stocks SET quantity = 40 WHERE id = 'ws-stray'"},
      {"a second stray row", "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, "
                             "updated_at) VALUES ('ws-stray-2', 'wh-02', 'p-model', NULL, 7, 0)"},
      {"the model's price and level", "UPDATE products SET purchase_price = 170, min_stock_level = 10 "
                                      "WHERE id = 'p-model'"},
      {"the stray row removed", "DELETE FROM warehouse_stocks WHERE id = 'ws-stray'"},
  };
  for (const auto& [what, sql] : steps) {
    stray(sql);
    ASSERT_TRUE(kept().trusted) << what;
    EXPECT_EQ(kept().totals, counted()) << what;
    EXPECT_EQ(kept().totals.quantity, 27.0) << what;
  }
  EXPECT_EQ(kept().totals.critical_products, 0);
  expect_dashboard_equals(counted(), "after the stray rows' writes");
}

// A stock valued past the money bound (the dearest prices a card takes, a
// billion pieces) still answers: the dashboard and the reports show the
// bound, and the stock writes that follow go through.
TEST_F(KeptStockFiguresTest, AStockValuedPastTheMoneyBoundAnswersTheBound) {
  constexpr std::int64_t dearest = std::int64_t{1} << 53;  // the money bound
  ok("erp_create_product", card("A", dearest / 2, 0, 1e9));  // sold at twice that, the bound
  ok("erp_create_product", card("B", dearest / 2, 0, 1e9));
  EXPECT_EQ(metrics()["total_stock_cost_kurus"], dearest) << "counted";
  ok("record_sale", sale("R-1", product_id("A"), 1));
  ok("erp_bulk_update_stocks",
     json{{"items", {{{"product_id", product_id("B")}, {"quantity", 1e9}}}}, {"warehouseId", "wh-02"}}.dump());
  const json m = metrics();
  EXPECT_EQ(m["total_stock_cost_kurus"], dearest) << "kept";
  EXPECT_EQ(m["total_stock_quantity"].get<double>(), 3e9 - 1);
  EXPECT_EQ(counted().cost_kurus, dearest);
}

// Writes on the writer's own connection that no command makes today: a
// product deleted with its stock rows going by cascade, a statement that
// fails half-way in a transaction that goes on, a savepoint rolled back.
TEST_F(KeptStockFiguresTest, CascadesAndStatementsRolledBackKeepTheFiguresEqualToAFullCount) {
  ok("erp_create_product", card("A", 100, 5, 6));
  ok("erp_create_product", card("D", 40, 9, 7));
  const std::string a = product_id("A"), d = product_id("D");
  ok("erp_bulk_update_stocks", json{{"items", {{{"product_id", d}, {"quantity", 2}}}}, {"warehouseId", "wh-02"}}.dump());
  expect_dashboard_equals(counted(), "first read");
  struct Step {
    std::string what;
    std::vector<std::string> statements;  // one writer job; a failing one does not end it
  };
  const std::vector<Step> steps = {
      {"a statement that fails at its last row, in a transaction that goes on",
       {"BEGIN IMMEDIATE", "UPDATE warehouse_stocks SET quantity = quantity + 100",
        "UPDATE warehouse_stocks SET quantity = 1, warehouse_id = CASE WHEN rowid = (SELECT MAX(rowid) FROM "
        "warehouse_stocks) THEN 'wh-yok' ELSE warehouse_id END",
        "COMMIT"}},
      {"a savepoint rolled back",
       {"BEGIN IMMEDIATE", "SAVEPOINT s", "UPDATE warehouse_stocks SET quantity = -50", "UPDATE products SET "
        "purchase_price = 1", "ROLLBACK TO s", "RELEASE s", "UPDATE warehouse_stocks SET quantity = quantity - 1",
        "COMMIT"}},
      // A row's move and its quantity in one update, and a product set
      // to itself beside a new quantity: each kind of change counted once.
      {"a row moved to another product with a new quantity",
       {"UPDATE warehouse_stocks SET product_id = '" + a + "', quantity = quantity + 3 WHERE product_id = '" + d +
        "' AND warehouse_id = 'wh-02'"}},
      {"a row's product set to itself with a new quantity",
       {"UPDATE warehouse_stocks SET product_id = product_id, quantity = quantity + 4 WHERE product_id = '" + d + "'"}},
      {"a product deleted with its stock rows by cascade", {"DELETE FROM products WHERE id = '" + d + "'"}},
  };
  for (const Step& s : steps) {
    auto r = db().write([&](db::Connection& c) -> db::DbResult<void> {
      for (const std::string& sql : s.statements) (void)c.exec(sql);
      return {};
    });
    ASSERT_TRUE(r) << s.what;
    const Kept k = kept();
    EXPECT_TRUE(k.trusted) << s.what;
    EXPECT_EQ(k.totals, counted()) << s.what;
    expect_dashboard_equals(counted(), s.what);
  }
  EXPECT_EQ(query_int("SELECT COUNT(*) FROM warehouse_stocks WHERE product_id = '" + d + "'"), 0);
  // A's 105 and the row moved to it (101 + 3).
  EXPECT_EQ(counted().quantity, 209.0);
}

// Another process's write is noticed: the figures are counted again.
TEST_F(KeptStockFiguresTest, AnotherProcesssWriteIsCountedAgain) {
  ok("erp_create_product", card("A", 100, 5, 6));
  const std::string a = product_id("A");
  expect_dashboard_equals(counted(), "first read");
  ASSERT_EQ(counted().quantity, 6.0);
  const auto other = test::run_cli(
      path_, {"call", "erp_bulk_update_stocks",
              json{{"items", {{{"product_id", a}, {"quantity", 40}}}}, {"warehouseId", "wh-02"}}.dump()});
  ASSERT_EQ(other.exit_code, 0) << other.out << other.err;
  EXPECT_EQ(counted().quantity, 46.0);
  expect_dashboard_equals(counted(), "after the other process");
  // And a statement of a connection of its own, in this process.
  exec("UPDATE warehouse_stocks SET quantity = quantity + 1");
  expect_dashboard_equals(counted(), "after another connection");
  EXPECT_EQ(counted().quantity, 48.0);
}

// A recount runs on a reader while the writer goes on: what the writer
// commits after the reader's snapshot is gathered and added to the count at
// its hand-over. Another connection's write meanwhile, or a later recount,
// leaves that count as it was counted, untrusted.
TEST_F(KeptStockFiguresTest, ARecountOnAReaderTakesInTheWritesMadeWhileItCounts) {
  ok("erp_create_product", card("A", 100, 5, 6));
  ok("erp_create_product", card("B", 333, 2, 1.5));
  const std::string a = product_id("A"), b = product_id("B");
  enum class Meanwhile { WriterOnly, AnotherConnection, ALaterRecount };
  struct Case {
    const char* what;
    Meanwhile meanwhile;
  };
  int n = 0;
  for (const Case c : {Case{"the writer's own writes", Meanwhile::WriterOnly},
                       Case{"another connection's write", Meanwhile::AnotherConnection},
                       Case{"a later recount", Meanwhile::ALaterRecount}}) {
    exec("UPDATE warehouse_stocks SET quantity = quantity + 1");  // not trusted from here on
    const db::StockTotals at_snapshot = counted();
    auto reader = test::open_inspector(path_);
    auto tx = db::Transaction::begin_read(reader);
    ASSERT_TRUE(tx) << c.what;
    auto begun = db().write([&](db::Connection& w) { return db::kept_stock_totals_or_recount(w, reader); });
    ASSERT_TRUE(begun) << c.what << ": " << begun.error().display();
    ASSERT_FALSE(begun->kept) << c.what;
    // After the snapshot: a sale, an import with stock, a price change.
    const std::string no = std::to_string(++n);
    ok("record_sale", sale("R-" + no, a, 2));
    ok("erp_bulk_create_products", import_rows({import_row("p-new" + no, "N" + no, 40, 9, 3, "wh-01")}));
    ok("erp_bulk_update_stocks", json{{"items", {{{"product_id", b}, {"quantity", 7}}}}, {"warehouseId", "wh-02"}}.dump());
    auto other = test::open_inspector(path_);
    auto later = db::Transaction::begin_read(other);
    ASSERT_TRUE(later);
    if (c.meanwhile == Meanwhile::AnotherConnection) {
      exec("UPDATE products SET purchase_price = purchase_price + 1 WHERE id = '" + a + "'");
    } else if (c.meanwhile == Meanwhile::ALaterRecount) {
      auto second = db().write([&](db::Connection& w) { return db::kept_stock_totals_or_recount(w, other); });
      ASSERT_TRUE(second && !second->kept) << c.what;
    }
    auto share = db::count_stock_share(reader);
    ASSERT_TRUE(share && tx->commit()) << c.what;
    auto settled = db().write([&](db::Connection& w) { return db::settle_stock_recount(w, begun->recount, *share); });
    ASSERT_TRUE(settled) << c.what << ": " << settled.error().display();
    const db::StockTotals now = counted();
    ASSERT_NE(now, at_snapshot) << c.what;
    if (c.meanwhile == Meanwhile::WriterOnly) {
      EXPECT_EQ(*settled, now) << c.what;
      EXPECT_TRUE(kept().trusted) << c.what;
      EXPECT_EQ(kept().totals, now) << c.what;
    } else {
      EXPECT_EQ(*settled, at_snapshot) << c.what;
      EXPECT_FALSE(kept().trusted) << c.what;
    }
    later->rollback();
    // The next read is right whatever came between.
    expect_dashboard_equals(now, c.what);
    EXPECT_TRUE(kept().trusted) << c.what;
  }
}

}  // namespace
}  // namespace pelvaro
