/*
 * Checks the report, finance, account and invoice endpoints against planted rows, with expected
 * bodies that can be worked out from the planted amounts. ReportRoutes uses one set of rows in
 * October 2026. ReportMonthBounds plants one set a minute before and one a minute after local
 * midnight on 1 February, so a record counted in the wrong month changes the figures. Date parsing
 * is tested directly, without a request. The last test runs this same binary again under a shifted
 * clock and reads what the test before it prints, so those two must agree on an environment
 * variable and on the output format.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "api_fixture.hpp"
#include "http_api/queries/api_dates.hpp"
#include "support/zone_scope.hpp"
#include "support/run_process.hpp"
#include "support/wall_clock.hpp"

namespace pelvaro::test {
namespace {

// October 2026, UTC.
constexpr const char* kOctober5 = "1791158400";   // 2026-10-05 00:00:00
// Kept as text because SetUp splices it into SQL.
constexpr const char* kOctober10 = "1791590400";  // 2026-10-10 00:00:00

class ReportRoutes : public ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    // Amounts are in hundredths, so 120000 is 1200.0. c2 has a negative and s2 a positive balance,
    // the opposite of c1 and s1, to show that neither enters receivables or payables. sale-2 is
    // COMPLETED while the invoice INV-sale-2 is CANCELLED, and the expected reports leave out the
    // amounts of both.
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
  // The period wins over start_date: the answer begins on 1 October although 1 January was also
  // given. VAT on sales is 200.0 from i1 plus 18.0 from sale-1; less the 50.0 of purchase i2,
  // 168.0 remains to be paid.
  EXPECT_EQ(get("/api/v1/reports/vat-summary?period=2026-10&start_date=2026-01-01").body,
            R"({"calculated_vat":218.0,"deductible_vat":50.0,"details":{"pos_sales_vat":18.0,)"
            R"("purchase_invoices_vat":50.0,"sales_invoices_vat":200.0},"end_date":"2026-10-31","period":"2026-10",)"
            R"("start_date":"2026-10-01","status":"PAYABLE","vat_payable_or_carried":168.0})");
  // Net revenue is 1000.0 from i1 plus 118.0 - 18.0 from sale-1, so 1100.0. The cost is 1.5 + 2
  // pieces at 30.0, so 105.0, which leaves 995.0 or 90.45 percent. The expense of 100.0 brings
  // that down to 895.0. Stock is 4 pieces at 30.0. Receivables are c1's 50.0 alone and payables
  // s1's 30.0 alone.
  EXPECT_EQ(get("/api/v1/reports/financial-summary?start_date=2026-10-01&end_date=2026-10-15").body,
            R"({"cogs":105.0,"end_date":"2026-10-15","gross_margin_percent":90.45,"gross_profit":995.0,)"
            R"("gross_revenue":1318.0,"inventory_quantity":4.0,"inventory_value":120.0,"net_current_difference":20.0,)"
            R"("net_profit":895.0,"net_profit_percent":81.36,"net_revenue":1100.0,"operating_expenses":100.0,)"
            R"("payables_total":30.0,"period":"2026-10-01 - 2026-10-15","receivables_total":50.0,)"
            R"("start_date":"2026-10-01","total_cash_and_banks":250.0})");
  // A month without activity: only the position figures remain.
  auto empty = get("/api/v1/reports/vat-summary?period=2026-11");
  // A balance of exactly zero still reads PAYABLE.
  EXPECT_EQ(empty.body, R"({"calculated_vat":0.0,"deductible_vat":0.0,"details":{"pos_sales_vat":0.0,)"
                        R"("purchase_invoices_vat":0.0,"sales_invoices_vat":0.0},"end_date":"2026-11-30",)"
                        R"("period":"2026-11","start_date":"2026-11-01","status":"PAYABLE",)"
                        R"("vat_payable_or_carried":0.0})");
  // A repeated key is refused, but a period that cannot be read is accepted; the ApiDates test
  // shows the 30 days it falls back to.
  EXPECT_EQ(get("/api/v1/reports/vat-summary?period=2026-10&period=2026-11").status, 400);
  EXPECT_EQ(get("/api/v1/reports/vat-summary?period=abc").status, 200);
}

TEST_F(ReportRoutes, FailingStatementIsAServerErrorNotZero) {
  // With the table gone, the statements that read it fail inside SQLite. An answer of 200 with
  // expenses of 0.0 would look like a month without costs.
  exec("PRAGMA foreign_keys = OFF; DROP TABLE expenses");
  // The accounts list belongs here because its answer carries total_expenses_amount.
  for (const std::string path : {"/api/v1/reports/financial-summary?period=2026-10", "/api/v1/finance/accounts",
                                 "/api/v1/finance/expenses"}) {
    auto a = get(path);
    EXPECT_EQ(a.status, 500) << path;
    // Only the start is compared, as SQLite's own message follows it.
    EXPECT_TRUE(a.body.starts_with(R"({"error":"Internal Database Error","message":"SQLite Veritabanı Hatası: )"))
        << a.body;
  }
  EXPECT_EQ(get("/api/v1/reports/vat-summary?period=2026-10").status, 200);  // reads no expenses
}

TEST_F(ReportRoutes, FinanceAccountsExpensesAndCategories) {
  // The type is trimmed and matched without regard to case. total_accounts_count is 3 although one
  // account is listed, so it does not follow the type filter. The name is read from the database
  // because SetUp only updates this row's balance.
  auto accounts = get("/api/v1/finance/accounts?type=%20cash%20");
  EXPECT_EQ(accounts.body,
            R"({"data":[{"balance":250.0,"code":"KASA-01","currency":"TRY","id":"cb-01","is_active":true,)"
            R"("is_default":true,"name":")" + query_text("SELECT name FROM cash_bank_accounts WHERE id='cb-01'") +
                R"(","type":"CASH"}],"total_accounts_count":3,"total_balance":250.0,"total_expenses_amount":100.0})");
  // Part of the category name is enough to match. The expense was planted at midnight UTC and is
  // shown at 03:00, the shop's time.
  EXPECT_EQ(get("/api/v1/finance/expenses?start_date=2026-10-01&end_date=2026-10-31&category=kira").body,
            R"({"data":[{"account_id":"cb-01","account_name":")" +
                query_text("SELECT name FROM cash_bank_accounts WHERE id='cb-01'") +
                R"(","amount":100.0,"category":"Kira Giderleri","category_id":"exp-kira","date":"2026-10-10 03:00:00",)"
                R"("description":null,"document_no":null,"id":"e1"}],"filtered_total":100.0,"total_count":1})");
  // A month without a day serves as a start bound too, here one after the only expense.
  EXPECT_EQ(get("/api/v1/finance/expenses?start_date=2026-11").body, R"({"data":[],"filtered_total":0.0,"total_count":0})");
  EXPECT_EQ(get("/api/v1/finance/expenses?limit=-1").status, 400);
  // Unlike the expenses list, this one answers 200 to a limit that is not a number.
  auto categories = get("/api/v1/finance/expense-categories?limit=x");
  EXPECT_EQ(categories.status, 200);
  EXPECT_TRUE(categories.body.ends_with(R"("total":6})")) << categories.body;
}

TEST_F(ReportRoutes, AccountsAndInvoices) {
  // There are two suppliers, so page 2 with a limit of 1 holds s2. Its positive balance reads
  // BORÇLU.
  EXPECT_EQ(get("/api/v1/accounts?type=%20supplier&limit=1&page=2").body,
            R"({"data":[{"address":null,"balance":10.0,"balance_status":"BORÇLU","code":"T-2","credit_limit":0.0,)"
            R"("email":null,"id":"s2","name":"Toptan","phone":null,"tax_number":null,"tax_office":null,)"
            R"("type":"SUPPLIER"}],"limit":1,"page":2,"total":2})");
  EXPECT_EQ(get("/api/v1/accounts?page=18446744073709551615").body, R"({"data":[],"limit":50,"page":18446744073709551615,"total":4})");
  // The stored balance is -2000 and shows as 20.0: the amount drops its sign. The first 60
  // characters end just before the value of balance_status.
  EXPECT_EQ(get("/api/v1/accounts/lookup?code=M-2").body.substr(0, 60),
            R"({"account":{"address":null,"balance":20.0,"balance_status":")");
  // A lookup without a code is answered as not found, with a null account.
  EXPECT_EQ(get("/api/v1/accounts/lookup").body, R"({"account":null,"found":false})");
  // The id is two encoded blanks, and the message shows none of them in front of its own text, so
  // the id is trimmed first.
  EXPECT_EQ(get("/api/v1/accounts/%20%20").body,
            R"({"error":"ACCOUNT_NOT_FOUND","message":" ID'li cari bulunamadı."})");

  // The type narrows the list and total, but the other totals still cover all three invoices.
  // Sales of 1259.0 are 1200.0 plus the 59.0 of the cancelled invoice, which the reports leave
  // out.
  auto list = get("/api/v1/invoices?type=purchase");
  EXPECT_TRUE(list.body.ends_with(R"("limit":50,"page":1,"total":1,"total_invoices_count":3,)"
                                  R"("total_purchase_amount":300.0,"total_purchase_count":1,)"
                                  R"("total_sales_amount":1259.0,"total_sales_count":2})"))
      << list.body;
  EXPECT_EQ(get("/api/v1/invoices?warehouse_id=").status, 404);
  // The start date, unlike the type, narrows the totals as well: only the invoice of 10 October is
  // left in them. A page far past the end gives empty data and keeps the totals.
  EXPECT_EQ(get("/api/v1/invoices?start_date=2026-10-06&page=99999999999999999").body,
            R"({"data":[],"limit":50,"page":99999999999999999,"total":1,"total_invoices_count":1,)"
            R"("total_purchase_amount":0.0,"total_purchase_count":0,"total_sales_amount":59.0,"total_sales_count":1})");
  // An invoice is found by its number as well, with blanks around it trimmed. Case counts, though:
  // f-1 below is not found.
  auto detail = get("/api/v1/invoices/%20F-1%20");
  EXPECT_NE(detail.body.find(R"("items":[{"barcode":null,"discount_amount":0.0,"id":"l1","line_total":1200.0,)"),
            std::string::npos)
      << detail.body;
  // i1 has a single line, so the breakdown has one entry, with the stored rate 2000 shown as 20.0.
  EXPECT_NE(detail.body.find(R"("vat_breakdown":[{"taxable_amount":1000.0,"vat_amount":200.0,"vat_rate":20.0}])"),
            std::string::npos)
      << detail.body;
  EXPECT_EQ(get("/api/v1/invoices/f-1").status, 404);
}

// Days and months are the shop's (Istanbul, UTC+3 all year): a bound is the
// UTC one three hours earlier; a time written with "Z" is a UTC time.
TEST(ApiDates, BoundsAndForms) {
  // Without a fixed zone the expected instants would depend on the setting of the machine.
  test::ZoneScope istanbul("Europe/Istanbul");
  using http_api::DateBound;
  struct Case {
    std::string text;
    DateBound bound;
    // Empty when the text is expected to be refused.
    std::optional<std::int64_t> instant;
  };
  constexpr std::int64_t h3 = 3 * 3600;
  // An end bound is the last second of its month or day: October ends at 1793491199 before the
  // shift, one second short of November. February has 29 days in 2024 and 28 in 2100. 2026-02-30
  // runs on to 2 March, whereas month 13 and day 32 are refused. A text with a time gives that
  // very instant even as an end bound, and its fraction is dropped. Thirteen digits are read as
  // milliseconds, while 100000000000 stays in seconds.
  const Case cases[] = {
      {"2026-10", DateBound::Start, 1790812800 - h3},          {"2026/10", DateBound::End, 1793491199 - h3},
      {" 2026.10 ", DateBound::Start, 1790812800 - h3},        {"2024-02", DateBound::End, 1709251199 - h3},
      {"2100-02", DateBound::End, 4107542399 - h3},            {"2026-10-15", DateBound::End, 1792108799 - h3},
      {"2026-10-15T08:30:00Z", DateBound::End, 1792053000}, {"2026-10-15 08:30", DateBound::Start, 1792053000 - h3},
      {"2026-10-15T08:30:00.250Z", DateBound::Start, 1792053000}, {"2026-02-30", DateBound::Start, 1772409600 - h3},
      {"1790812800000", DateBound::Start, 1790812800},    {"100000000000", DateBound::Start, 100000000000},
      {"-5", DateBound::Start, -5},                       {"15.10.2026", DateBound::Start, std::nullopt},
      {"2026-13", DateBound::Start, std::nullopt},        {"2026-10-32", DateBound::Start, std::nullopt},
      {"2026-10 08:00", DateBound::Start, std::nullopt},  {"2026-10-15t08:30", DateBound::Start, std::nullopt},
      {"abc", DateBound::Start, std::nullopt},            {"-", DateBound::Start, std::nullopt},
      {"", DateBound::Start, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(http_api::parse_api_date_bound(c.text, c.bound), c.instant) << c.text;
  const auto now = std::int64_t{1792022400};  // 2026-10-15
  // With nothing given, the period is the whole current month, including the days after now.
  auto p = http_api::resolve_report_period(std::nullopt, std::nullopt, std::nullopt, now);
  EXPECT_EQ(p.label, "2026-10");
  // A report's month is the shop's: 2026-10-01 00:00 in Istanbul (UTC+3).
  EXPECT_EQ(p.start, 1790812800 - h3);
  EXPECT_EQ(p.end, 1793491199 - h3);
  // An unreadable period keeps its text as the label, but covers the 30 days up to now: 2592000 is
  // 30 * 86400.
  p = http_api::resolve_report_period(std::string("abc"), std::nullopt, std::nullopt, now);
  EXPECT_EQ(p.label, "abc");
  EXPECT_EQ(p.start, now - 2592000);
  EXPECT_EQ(p.end, now);
  // An empty start date is not the same as none: instead of the current month it gives the last 30
  // days, 15 September to 15 October, labelled by its days.
  p = http_api::resolve_report_period(std::nullopt, std::string(""), std::nullopt, now);
  EXPECT_EQ(p.label, "2026-09-15 - 2026-10-15");
}


// A report's month is the shop's own: from the first day 00:00 to the next
// month's first 00:00, Istanbul time (UTC+3). A record of 23:59 on 31 January
// is January's, one of 00:01 on 1 February February's, whichever way the
// period is given.
constexpr std::int64_t kJanuaryEvening = 1769893140;   // 2026-01-31 23:59:00 +03:00
// In UTC the two instants are 20:59 and 21:01 on 31 January, so a month counted in UTC would take
// both into January.
constexpr std::int64_t kFebruaryMorning = 1769893260;  // 2026-02-01 00:01:00 +03:00

class ReportMonthBounds : public ApiFixture {
 protected:
  void SetUp() override {
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* zone = std::getenv("TZ")) saved_zone_ = zone;
    ::setenv("TZ", "Europe/Istanbul", 1);
    // The zone is set before this call, so whatever the base fixture sets up already runs under
    // it.
    ApiFixture::SetUp();
    // Every amount of February is ten times January's.
    plant("jan", kJanuaryEvening, 1);
    plant("feb", kFebruaryMorning, 10);
  }
  // The base is torn down while the zone is still Istanbul. A TZ that was unset is removed again,
  // since an empty one would mean UTC.
  void TearDown() override {
    ApiFixture::TearDown();
    if (saved_zone_) {
      ::setenv("TZ", saved_zone_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }

  // Plants a sale invoice, a purchase invoice, a till sale and an expense, all dated at. The tag
  // keeps the ids of the two calls apart. Both share the product p-ay, so its insert ignores the
  // second call. The till sale takes its date from created_at, while the other records have a date
  // column of their own and leave created_at at 0.
  void plant(const std::string& tag, std::int64_t at, std::int64_t times) {
    const std::string t = std::to_string(at);
    // Scales an amount and turns it into SQL text. Quantities use times directly, so cost grows
    // along with revenue and the percentages of both months are equal.
    const auto k = [&](std::int64_t kurus) { return std::to_string(kurus * times); };
    exec("PRAGMA foreign_keys = OFF;"
         "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, "
         "taxable_total, tax_total, net_total, status, created_at) VALUES "
         "('fs-" + tag + "', 'SALE', 'FS-" + tag + "', 'acc-retail-generic', 'wh-01', " + t + ", " + k(1111) + ", " +
         k(1010) + ", " + k(101) + ", " + k(1111) + ", 'APPROVED', 0), "
         "('fa-" + tag + "', 'PURCHASE', 'FA-" + tag + "', 'acc-retail-generic', 'wh-01', " + t + ", " + k(363) +
         ", " + k(330) + ", " + k(33) + ", " + k(363) + ", 'APPROVED', 0);"
         "INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, status, "
         "created_at) VALUES ('s-" + tag + "', 'R-" + tag + "', " + k(77) + ", " + k(7) + ", 0, 'CASH', 'COMPLETED', " +
         t + ");"
         "INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at) VALUES "
         "('e-" + tag + "', 'exp-kira', 'cb-01', " + k(1234) + ", " + t + ", 0);"
         // What they sold cost 2,50 TL a piece.
         "INSERT OR IGNORE INTO products (id, code, name, unit_id, purchase_price, sale_price, created_at) VALUES "
         "('p-ay', 'AY', 'Kazak', 'unit-adet', 250, 700, 0);"
         "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, "
         "tax_amount, total_amount) VALUES ('fl-" + tag + "', 'fs-" + tag + "', 'p-ay', " + std::to_string(times) +
         ", 1010, 1000, " + k(1010) + ", " + k(101) + ", " + k(1111) + ");"
         "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
         "vat_amount, line_total) VALUES ('sl-" + tag + "', 's-" + tag + "', 'p-ay', '', 'Kazak', " +
         std::to_string(times) + ", 77, 1000, " + k(7) + ", " + k(77) + ");");
  }

  // Empty when TZ was not set before the test.
  std::optional<std::string> saved_zone_;
};

// Every number of an answer has at most two decimals.
void expect_two_decimals_at_most(const std::string& body) {
  // Matches only digits on both sides of a point, so dates and whole numbers are passed over.
  static const std::regex number(R"(-?[0-9]+\.([0-9]+))");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), number); it != std::sregex_iterator(); ++it) {
    EXPECT_LE((*it)[1].length(), 2) << it->str() << " in " << body;
  }
}

// The VAT summary of January holds January's records only, February's
// February's; so does every period figure of the financial summary (revenue,
// cost of what was sold, profits and margins, expenses).
struct MonthFigures {
  const char* month;
  const char* vat;
  // This fragment and the next end in a comma, so that 10.8 cannot match a longer number such as
  // 10.85.
  const char* revenue;
  const char* expenses;
  const char* finance;  // the whole financial summary
};
// January's VAT is 1.01 + 0.07 = 1.08, less 0.33 on purchases, so 0.75. Net revenue is 10.10 +
// 0.70 = 10.8. Two pieces at 2.50 cost 5.0 and leave 5.8, or 53.7 percent; expenses of 12.34 turn
// that into -6.54, or -60.56 percent. February has ten times the amounts and the same percentages.
constexpr MonthFigures kMonths[] = {
    {"2026-01", R"({"calculated_vat":1.08,"deductible_vat":0.33,"details":{"pos_sales_vat":0.07,)"
                R"("purchase_invoices_vat":0.33,"sales_invoices_vat":1.01},"end_date":"2026-01-31",)"
                R"("period":"2026-01","start_date":"2026-01-01","status":"PAYABLE","vat_payable_or_carried":0.75})",
     R"("net_revenue":10.8,)", R"("operating_expenses":12.34,)",
     R"({"cogs":5.0,"end_date":"2026-01-31","gross_margin_percent":53.7,"gross_profit":5.8,"gross_revenue":11.88,)"
     R"("inventory_quantity":0.0,"inventory_value":0.0,"net_current_difference":0.0,"net_profit":-6.54,)"
     R"("net_profit_percent":-60.56,"net_revenue":10.8,"operating_expenses":12.34,"payables_total":0.0,)"
     R"("period":"2026-01","receivables_total":0.0,"start_date":"2026-01-01","total_cash_and_banks":0.0})"},
    {"2026-02", R"({"calculated_vat":10.8,"deductible_vat":3.3,"details":{"pos_sales_vat":0.7,)"
                R"("purchase_invoices_vat":3.3,"sales_invoices_vat":10.1},"end_date":"2026-02-28",)"
                R"("period":"2026-02","start_date":"2026-02-01","status":"PAYABLE","vat_payable_or_carried":7.5})",
     R"("net_revenue":108.0,)", R"("operating_expenses":123.4,)",
     R"({"cogs":50.0,"end_date":"2026-02-28","gross_margin_percent":53.7,"gross_profit":58.0,"gross_revenue":118.8,)"
     R"("inventory_quantity":0.0,"inventory_value":0.0,"net_current_difference":0.0,"net_profit":-65.4,)"
     R"("net_profit_percent":-60.56,"net_revenue":108.0,"operating_expenses":123.4,"payables_total":0.0,)"
     R"("period":"2026-02","receivables_total":0.0,"start_date":"2026-02-01","total_cash_and_banks":0.0})"},
};

TEST_F(ReportMonthBounds, RecordsAroundMidnightOfTheFirstFallInTheirOwnMonth) {
  for (const MonthFigures& m : kMonths) {
    const std::string month = m.month;
    EXPECT_EQ(get("/api/v1/reports/vat-summary?period=" + month).body, m.vat);
    const std::string last_day = month == "2026-01" ? "31" : "28";
    // The same month is asked for in three ways: as a period, by its first and last day, and as a
    // month in both bounds. In the last form the end has to reach the final day of the month.
    for (const std::string& query : {"period=" + month, "start_date=" + month + "-01&end_date=" + month + "-" + last_day,
                                    "start_date=" + month + "&end_date=" + month}) {
      const auto summary = get("/api/v1/reports/financial-summary?" + query);
      EXPECT_NE(summary.body.find(m.revenue), std::string::npos) << query << ": " << summary.body;
      EXPECT_NE(summary.body.find(m.expenses), std::string::npos) << query << ": " << summary.body;
      // Given by its days, the period is labelled by them.
      std::string finance = m.finance;
      if (!query.starts_with("period=")) {
        const std::string label = "\"period\":\"" + month + "\"";
        // Bounds given as months are labelled by days too. replace throws when find has no match,
        // so the text in kMonths must contain the label in exactly this spelling.
        finance.replace(finance.find(label), label.size(),
                        "\"period\":\"" + month + "-01 - " + month + "-" + last_day + "\"");
      }
      EXPECT_EQ(summary.body, finance) << query;
      expect_two_decimals_at_most(summary.body);
    }
  }
}

// The invoice list counts days as the summary does: the invoices of 00:01
// on 1 February are February's, dated so and found by that day's filter,
// those of 23:59 on 31 January are January's.
TEST_F(ReportMonthBounds, TheInvoiceListTakesTheShopsDaysAsTheReportsDo) {
  // plant names this account in its invoices with foreign keys off; here its row is added, or left
  // alone if it is already there.
  exec("INSERT OR IGNORE INTO accounts (id, account_type, code, name, created_at) "
       "VALUES ('acc-retail-generic', 'CUSTOMER', 'PERAKENDE', 'Perakende Müşteri', 0)");
  // Collects the invoice numbers of an answer and sorts them, so the comparisons below do not
  // depend on the order of the list.
  const auto listed = [&](const std::string& query) {
    const std::string body = get("/api/v1/invoices?" + query).body;
    std::vector<std::string> out;
    // The pattern contains a bracket followed by a quote, which would end a plain raw string;
    // hence the re delimiter.
    static const std::regex row(R"re("invoice_no":"([^"]+)")re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), row); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    std::sort(out.begin(), out.end());
    return out;
  };
  // In UTC these invoices fall on 31 January, so a filter by UTC days would find nothing here.
  EXPECT_EQ(listed("start_date=2026-02-01&end_date=2026-02-01"), (std::vector<std::string>{"FA-feb", "FS-feb"}));
  EXPECT_EQ(listed("start_date=2026-01-31&end_date=2026-01-31"), (std::vector<std::string>{"FA-jan", "FS-jan"}));
  EXPECT_EQ(listed("start_date=2026-02"), (std::vector<std::string>{"FA-feb", "FS-feb"}));
  const std::string all = get("/api/v1/invoices?type=sale").body;
  EXPECT_NE(all.find(R"("invoice_no":"FS-feb")"), std::string::npos) << all;
  const auto dated = [&](const std::string& no) {
    const std::string body = get("/api/v1/invoices/" + no).body;
    const auto at = body.find("\"issue_date\":\"");
    // 14 is the length of the search text and 10 that of a date. An answer without the key is
    // returned whole, so that the failed comparison prints it.
    return at == std::string::npos ? body : body.substr(at + 14, 10);
  };
  EXPECT_EQ(dated("FS-feb"), "2026-02-01");
  EXPECT_EQ(dated("FS-jan"), "2026-01-31");
}

// Run by the next test under a fixed clock: the reports of the current
// month, as the API answers them without a period.
TEST_F(ReportMonthBounds, CurrentMonthUnderTheClockOfTheParentTest) {
  // In an ordinary run the real clock would decide which month is current, so the test is skipped
  // unless the variable is set.
  if (std::getenv("PELVARO_REPORT_CLOCK_CHILD") == nullptr) GTEST_SKIP() << "run by the test below";
  // Each answer goes on a line of its own behind a fixed word; the parent searches for that word
  // and the line end.
  std::printf("VAT %s\n", get("/api/v1/reports/vat-summary").body.c_str());
  std::printf("FINANCE %s\n", get("/api/v1/reports/financial-summary").body.c_str());
}

// At 23:59:30 on 31 January the current month is January, at 00:01:30 on 1
// February it is February (the shop's wall clock under faketime).
TEST(ReportMonthClock, CurrentMonthEndsAtLocalMidnightOfTheFirst) {
  const struct {
    const char* clock;
    const MonthFigures& month;
  } cases[] = {{"2026-01-31 23:59:30", kMonths[0]}, {"2026-02-01 00:01:30", kMonths[1]}};
  // The link leads to the running test binary, which is started again because the shifted clock
  // applies to a new process.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const auto& c : cases) {
    // The child plants both months' records itself and reports only the one its clock is in. The
    // ASan option turns off the check that its runtime is loaded first, which a preloaded library
    // such as faketime's would fail.
    auto r = test::run_process(
        test::at_wall_clock(c.clock, {self, "--gtest_filter=ReportMonthBounds.CurrentMonthUnderTheClockOfTheParentTest"}),
        {{"TZ", "Europe/Istanbul"}, {"PELVARO_REPORT_CLOCK_CHILD", "1"}, {"PELVARO_LOG", "off"},
         {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    // A skipped test also exits with 0, so it is the searches below that prove the child printed
    // its answers.
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("VAT ") + c.month.vat + "\n"), std::string::npos) << c.clock << ": " << r.out;
    const auto finance = r.out.find("FINANCE ");
    // Stops the test here, since substr would throw on a position that was not found.
    ASSERT_NE(finance, std::string::npos) << r.out;
    const std::string body = r.out.substr(finance, r.out.find('\n', finance) - finance);
    EXPECT_NE(body.find(c.month.revenue), std::string::npos) << c.clock << ": " << body;
    EXPECT_NE(body.find(c.month.expenses), std::string::npos) << c.clock << ": " << body;
    // The extracted line still starts with its word, so the expected text gets it too.
    EXPECT_EQ(body, std::string("FINANCE ") + c.month.finance) << c.clock;
    expect_two_decimals_at_most(body);
  }
}

}  // namespace
}  // namespace pelvaro::test
