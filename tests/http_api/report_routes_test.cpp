#include <gtest/gtest.h>

#include "api_fixture.hpp"
#include "http_api/queries/api_dates.hpp"

namespace pelvaro::test {
namespace {

// October 2026, UTC.
constexpr const char* kOctober5 = "1791158400";   // 2026-10-05 00:00:00
constexpr const char* kOctober10 = "1791590400";  // 2026-10-10 00:00:00

class ReportRoutes : public ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    exec(std::string("PRAGMA foreign_keys = OFF;"
         "INSERT INTO products (id, code, name, unit_id, purchase_price, sale_price, created_at) VALUES "
         "('p1', 'A', 'Tişört', 'unit-adet', 3000, 5900, 1);"
         "INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES "
         "('c1', 'CUSTOMER', 'M-1', 'Ahmet', 5000, 1), ('c2', 'CUSTOMER', 'M-2', 'Ayşe', -2000, 1),"
         "('s1', 'SUPPLIER', 'T-1', 'Tedarik', -3000, 1), ('s2', 'SUPPLIER', 'T-2', 'Toptan', 1000, 1);"
         "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
         "taxable_total, tax_total, net_total, status, created_at) VALUES "
         "('i1', 'SALE', 'F-1', 'c1', 'wh-01', ") + kOctober5 + ", 120000, 100000, 20000, 120000, 'APPROVED', 1),"
         "('i2', 'PURCHASE', 'A-1', 's1', 'wh-01', " + kOctober5 + ", 30000, 25000, 5000, 30000, 'APPROVED', 2),"
         "('INV-sale-2', 'SALE', 'F-2', 'c1', 'wh-01', " + kOctober10 + ", 5900, 5000, 900, 5900, 'CANCELLED', 3);"
         "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, "
         "tax_amount, total_amount) VALUES ('l1', 'i1', 'p1', 1.5, 80000, 2000, 100000, 20000, 120000);"
         "INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, status, "
         "created_at) VALUES ('sale-1', 'R-1', 11800, 1800, 0, 'CASH', 'COMPLETED', " + kOctober10 + "),"
         "('sale-2', 'R-2', 5900, 900, 0, 'CASH', 'COMPLETED', " + kOctober10 + ");"
         "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
         "vat_amount, line_total) VALUES ('si1', 'sale-1', 'p1', '1', 'Tişört', 2, 5900, 1800, 900, 11800);"
         "INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at) VALUES "
         "('e1', 'exp-kira', 'cb-01', 10000, " + kOctober10 + ", 1);"
         "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES "
         "('w1', 'wh-01', 'p1', 4, 1);"
         "UPDATE cash_bank_accounts SET balance = 25000 WHERE id = 'cb-01';");
  }
};

TEST_F(ReportRoutes, VatAndFinancialSummaryOfOctober) {
  EXPECT_EQ(get("/api/v1/reports/vat-summary?period=2026-10&start_date=2026-01-01").body,
            R"({"calculated_vat":218.0,"deductible_vat":50.0,"details":{"pos_sales_vat":18.0,)"
            R"("purchase_invoices_vat":50.0,"sales_invoices_vat":200.0},"end_date":"2026-10-31","period":"2026-10",)"
            R"("start_date":"2026-10-01","status":"PAYABLE","vat_payable_or_carried":168.0})");
  EXPECT_EQ(get("/api/v1/reports/financial-summary?start_date=2026-10-01&end_date=2026-10-15").body,
            R"({"cogs":105.0,"end_date":"2026-10-15","gross_margin_percent":90.45,"gross_profit":995.0,)"
            R"("gross_revenue":1318.0,"inventory_quantity":4.0,"inventory_value":120.0,"net_current_difference":20.0,)"
            R"("net_profit":895.0,"net_profit_percent":81.36,"net_revenue":1100.0,"operating_expenses":100.0,)"
            R"("payables_total":30.0,"period":"2026-10-01 - 2026-10-15","receivables_total":50.0,)"
            R"("start_date":"2026-10-01","total_cash_and_banks":250.0})");
  // A month without activity: only the position figures remain.
  auto empty = get("/api/v1/reports/vat-summary?period=2026-11");
  EXPECT_EQ(empty.body, R"({"calculated_vat":0.0,"deductible_vat":0.0,"details":{"pos_sales_vat":0.0,)"
                        R"("purchase_invoices_vat":0.0,"sales_invoices_vat":0.0},"end_date":"2026-11-30",)"
                        R"("period":"2026-11","start_date":"2026-11-01","status":"PAYABLE",)"
                        R"("vat_payable_or_carried":0.0})");
  EXPECT_EQ(get("/api/v1/reports/vat-summary?period=2026-10&period=2026-11").status, 400);
  EXPECT_EQ(get("/api/v1/reports/vat-summary?period=abc").status, 200);
}

TEST_F(ReportRoutes, FailingStatementIsAServerErrorNotZero) {
  exec("PRAGMA foreign_keys = OFF; DROP TABLE expenses");
  for (const std::string path : {"/api/v1/reports/financial-summary?period=2026-10", "/api/v1/finance/accounts",
                                 "/api/v1/finance/expenses"}) {
    auto a = get(path);
    EXPECT_EQ(a.status, 500) << path;
    EXPECT_TRUE(a.body.starts_with(R"({"error":"Internal Database Error","message":"SQLite Veritabanı Hatası: )"))
        << a.body;
  }
  EXPECT_EQ(get("/api/v1/reports/vat-summary?period=2026-10").status, 200);  // reads no expenses
}

TEST_F(ReportRoutes, FinanceAccountsExpensesAndCategories) {
  auto accounts = get("/api/v1/finance/accounts?type=%20cash%20");
  EXPECT_EQ(accounts.body,
            R"({"data":[{"balance":250.0,"code":"KASA-01","currency":"TRY","id":"cb-01","is_active":true,)"
            R"("is_default":true,"name":")" + query_text("SELECT name FROM cash_bank_accounts WHERE id='cb-01'") +
                R"(","type":"CASH"}],"total_accounts_count":3,"total_balance":250.0,"total_expenses_amount":100.0})");
  EXPECT_EQ(get("/api/v1/finance/expenses?start_date=2026-10-01&end_date=2026-10-31&category=kira").body,
            R"({"data":[{"account_id":"cb-01","account_name":")" +
                query_text("SELECT name FROM cash_bank_accounts WHERE id='cb-01'") +
                R"(","amount":100.0,"category":"Kira Giderleri","category_id":"exp-kira","date":"2026-10-10 00:00:00",)"
                R"("description":null,"document_no":null,"id":"e1"}],"filtered_total":100.0,"total_count":1})");
  EXPECT_EQ(get("/api/v1/finance/expenses?start_date=2026-11").body, R"({"data":[],"filtered_total":0.0,"total_count":0})");
  EXPECT_EQ(get("/api/v1/finance/expenses?limit=-1").status, 400);
  auto categories = get("/api/v1/finance/expense-categories?limit=x");
  EXPECT_EQ(categories.status, 200);
  EXPECT_TRUE(categories.body.ends_with(R"("total":6})")) << categories.body;
}

TEST_F(ReportRoutes, AccountsAndInvoices) {
  EXPECT_EQ(get("/api/v1/accounts?type=%20supplier&limit=1&page=2").body,
            R"({"data":[{"address":null,"balance":10.0,"balance_status":"BORÇLU","code":"T-2","credit_limit":0.0,)"
            R"("email":null,"id":"s2","name":"Toptan","phone":null,"tax_number":null,"tax_office":null,)"
            R"("type":"SUPPLIER"}],"limit":1,"page":2,"total":2})");
  EXPECT_EQ(get("/api/v1/accounts?page=18446744073709551615").body, R"({"data":[],"limit":50,"page":18446744073709551615,"total":4})");
  EXPECT_EQ(get("/api/v1/accounts/lookup?code=M-2").body.substr(0, 60),
            R"({"account":{"address":null,"balance":20.0,"balance_status":")");
  EXPECT_EQ(get("/api/v1/accounts/lookup").body, R"({"account":null,"found":false})");
  EXPECT_EQ(get("/api/v1/accounts/%20%20").body,
            R"({"error":"ACCOUNT_NOT_FOUND","message":" ID'li cari bulunamadı."})");

  auto list = get("/api/v1/invoices?type=purchase");
  EXPECT_TRUE(list.body.ends_with(R"("limit":50,"page":1,"total":1,"total_invoices_count":3,)"
                                  R"("total_purchase_amount":300.0,"total_purchase_count":1,)"
                                  R"("total_sales_amount":1259.0,"total_sales_count":2})"))
      << list.body;
  EXPECT_EQ(get("/api/v1/invoices?warehouse_id=").status, 404);
  EXPECT_EQ(get("/api/v1/invoices?start_date=2026-10-06&page=99999999999999999").body,
            R"({"data":[],"limit":50,"page":99999999999999999,"total":1,"total_invoices_count":1,)"
            R"("total_purchase_amount":0.0,"total_purchase_count":0,"total_sales_amount":59.0,"total_sales_count":1})");
  auto detail = get("/api/v1/invoices/%20F-1%20");
  EXPECT_NE(detail.body.find(R"("items":[{"barcode":null,"discount_amount":0.0,"id":"l1","line_total":1200.0,)"),
            std::string::npos)
      << detail.body;
  EXPECT_NE(detail.body.find(R"("vat_breakdown":[{"taxable_amount":1000.0,"vat_amount":200.0,"vat_rate":20.0}])"),
            std::string::npos)
      << detail.body;
  EXPECT_EQ(get("/api/v1/invoices/f-1").status, 404);
}

TEST(ApiDates, BoundsAndForms) {
  using http_api::DateBound;
  struct Case {
    std::string text;
    DateBound bound;
    std::optional<std::int64_t> instant;
  };
  const Case cases[] = {
      {"2026-10", DateBound::Start, 1790812800},          {"2026/10", DateBound::End, 1793491199},
      {" 2026.10 ", DateBound::Start, 1790812800},        {"2024-02", DateBound::End, 1709251199},
      {"2100-02", DateBound::End, 4107542399},            {"2026-10-15", DateBound::End, 1792108799},
      {"2026-10-15T08:30:00Z", DateBound::End, 1792053000}, {"2026-10-15 08:30", DateBound::Start, 1792053000},
      {"2026-10-15T08:30:00.250Z", DateBound::Start, 1792053000}, {"2026-02-30", DateBound::Start, 1772409600},
      {"1790812800000", DateBound::Start, 1790812800},    {"100000000000", DateBound::Start, 100000000000},
      {"-5", DateBound::Start, -5},                       {"15.10.2026", DateBound::Start, std::nullopt},
      {"2026-13", DateBound::Start, std::nullopt},        {"2026-10-32", DateBound::Start, std::nullopt},
      {"2026-10 08:00", DateBound::Start, std::nullopt},  {"2026-10-15t08:30", DateBound::Start, std::nullopt},
      {"abc", DateBound::Start, std::nullopt},            {"-", DateBound::Start, std::nullopt},
      {"", DateBound::Start, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(http_api::parse_api_date_bound(c.text, c.bound), c.instant) << c.text;
  const auto now = std::int64_t{1792022400};  // 2026-10-15
  auto p = http_api::resolve_report_period(std::nullopt, std::nullopt, std::nullopt, now);
  EXPECT_EQ(p.label, "2026-10");
  EXPECT_EQ(p.start, 1790812800);
  p = http_api::resolve_report_period(std::string("abc"), std::nullopt, std::nullopt, now);
  EXPECT_EQ(p.label, "abc");
  EXPECT_EQ(p.start, now - 2592000);
  EXPECT_EQ(p.end, now);
  p = http_api::resolve_report_period(std::nullopt, std::string(""), std::nullopt, now);
  EXPECT_EQ(p.label, "2026-09-15 - 2026-10-15");
}

}  // namespace
}  // namespace pelvaro::test
