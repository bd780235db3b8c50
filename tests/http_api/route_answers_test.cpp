// Every read route of the local API against one shop's data, answer by
// answer: status and body must equal the recorded ones byte for byte, so a
// change in how a route reads or writes shows here. The recorded answers are
// tests/http_api/route_answers.golden; PELVARO_WRITE_ROUTE_ANSWERS=path
// writes the current ones to path instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "api_fixture.hpp"
#include "support/zone_scope.hpp"

namespace pelvaro::test {
namespace {

// Loads one shop's rows before the test asks for them. The recorded answers depend on exactly
// these rows, so adding, changing or removing one can alter several answers at once and then calls
// for a new recording.
class RouteAnswers : public ApiFixture {
 protected:
  void SetUp() override {
    // The base goes first, because the rows below refer to records this script does not insert,
    // such as wh-01 and cat-tekstil, and the UPDATE at its end has an effect only if cb-01 already
    // exists.
    ApiFixture::SetUp();
    // With foreign keys enforced, SQLite refuses a row whose parent is missing, and rows such as
    // p2 (unit-gone) and e2 (exp-gone, cb-gone) name parents not inserted here. Amounts are
    // integers and tax rates are hundredths of a percent: l1 is 1.5 * 80000 = 120000, made of
    // 100000 taxable and 100000 * 2000 / 10000 = 20000 tax. In l3 the tax is 5001 * 1800 / 10000 =
    // 900.18, stored as 900, for a total of 5901.
    exec("PRAGMA foreign_keys = OFF;"
         "INSERT INTO categories (id, name, parent_id) VALUES ('cat-ust', 'Üst Giyim', 'cat-tekstil'),"
         "('cat-bos', 'Boş Raf', NULL);"
         "INSERT INTO units (id, name, code) VALUES ('unit-mt', 'Metre', 'MT');"
         "INSERT INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at) VALUES "
         "('wh-09', 'br-01', 'KAPALI', 'Kapalı Depo', 0, 0, 1);"
         "INSERT INTO products (id, code, name, category_id, unit_id, vat_rate, purchase_price, sale_price, "
         "min_stock_level, is_active, created_at, updated_at) VALUES "
         "('p1', 'TS-1', 'Tişört', 'cat-tekstil', 'unit-adet', 2000, 10000, 25050, 2, 1, 1700000000, NULL),"
         "('p2', 'PN-1', 'Pantolon', 'cat-ust', 'unit-gone', 1000, 1, 0, 0.5, 1, 1700000000, 1700000500),"
         "('p3', 'ES-1', 'Eski', NULL, 'unit-adet', 1000, 0, 0, 0, 0, 1, NULL),"
         "('p4', 'UT-1', 'Ütü Masası', 'cat-ust', 'unit-mt', 100, 12345, 67891, 1, 1, 1700000100, NULL),"
         "('p5', 'OZ-1', 'ÖZEL Kumaş', NULL, 'unit-mt', 2000, 333, 999, 0, 1, 1700000200, NULL);"
         "INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('8690001', 'p1', 1), ('8690002', 'p1', 2),"
         "('8690004', 'p4', 1), ('8690005', 'p5', 1);"
         "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) VALUES "
         "('s1', 'wh-01', 'p1', 3, 1700000300), ('s2', 'wh-02', 'p1', 4.5, 1), ('s3', 'wh-02', 'p2', 0, 1),"
         "('s4', 'wh-01', 'p4', 0.25, 1700000400), ('s5', 'wh-01', 'p5', 1, 0);"
         "INSERT INTO accounts (id, account_type, code, name, tax_office, tax_number, phone, email, address, "
         "credit_limit, current_balance, is_active, created_at) VALUES "
         "('c1', 'CUSTOMER', 'M-1', 'Ahmet Öztürk', 'Kadıköy', '1234567890', '0555', 'a@b.c', 'İstanbul', 100000, "
         "5055, 1, 1),"
         "('c2', 'CUSTOMER', 'M-2', 'Ayşe', NULL, NULL, NULL, NULL, NULL, 0, -2001, 1, 1),"
         "('c3', 'CUSTOMER', 'M-3', 'Pasif', NULL, NULL, NULL, NULL, NULL, 0, 0, 0, 1),"
         "('s1', 'SUPPLIER', 'T-1', 'Tedarik', NULL, '9876543210', NULL, NULL, NULL, 0, -3000, 1, 1);"
         "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date, "
         "gross_total, taxable_total, tax_total, discount_total, net_total, status, notes, created_at) VALUES "
         "('i1', 'SALE', 'F-1', 'c1', 'wh-01', 1791158400, 1793750400, 120000, 100000, 20000, 500, 120000, "
         "'APPROVED', 'Not', 1),"
         "('i2', 'PURCHASE', 'A-1', 's1', 'wh-02', 1791158400, NULL, 30000, 25000, 5000, 0, 30000, 'APPROVED', "
         "NULL, 2),"
         "('i3', 'SALE', 'F-2', 'c2', 'wh-01', 1791590400, NULL, 5901, 5001, 900, 0, 5901, 'DRAFT', NULL, 3);"
         "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, tax_rate, taxable_amount, "
         "tax_amount, total_amount) VALUES ('l1', 'i1', 'p1', 1.5, 80000, 2000, 100000, 20000, 120000),"
         "('l2', 'i2', 'p4', 2, 12500, 2000, 25000, 5000, 30000),"
         "('l3', 'i3', 'p5', 1, 5001, 1800, 5001, 900, 5901);"
         "INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, status, "
         "created_at) VALUES ('sale-1', 'R-1', 11800, 1800, 0, 'CASH', 'COMPLETED', 1791590400);"
         "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, vat_rate, "
         "vat_amount, line_total) VALUES ('si1', 'sale-1', 'p1', '8690001', 'Tişört', 2, 5900, 1800, 900, 11800);"
         "INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, receipt_no, "
         "description, created_at) VALUES ('e1', 'exp-kira', 'cb-01', 10000, 1791590400, 'MK-1', 'Ekim kirası', 1),"
         "('e2', 'exp-gone', 'cb-gone', 2550, 1791158400, NULL, NULL, 2);"
         "UPDATE cash_bank_accounts SET balance = 25001 WHERE id = 'cb-01';");
  }
};

// Answers are compared by position, so a new or moved target needs a new recording. Letters beyond
// ASCII are percent-encoded UTF-8: %C3%BCst is "üst". Targets with "yok" name nothing inserted
// above, so the answers to misses are recorded too. The start_date of 2026-10-06 falls between the
// two sales invoices: F-1 has 1791158400, which is 5 October, and F-2 has 1791590400, which is 10
// October.
const char* const kTargets[] = {
    "/api/v1/health",
    "/api/v1/warehouses",
    "/api/v1/warehouses/wh-02",
    "/api/v1/warehouses/%20ANA%20",
    "/api/v1/warehouses/wh-09",
    "/api/v1/categories",
    "/api/v1/categories?q=%C3%BCst",
    "/api/v1/categories?parent_id=cat-tekstil",
    "/api/v1/units",
    "/api/v1/products",
    "/api/v1/products?warehouse_id=wh-01&in_stock=true",
    "/api/v1/products?warehouse_id=default&limit=2&page=2",
    "/api/v1/products?q=%C3%BCt%C3%BC",
    "/api/v1/products?q=8690002&is_active=true",
    "/api/v1/products?is_active=false",
    "/api/v1/products?category_id=cat-ust&in_stock=true",
    "/api/v1/products?warehouse_id=yok",
    "/api/v1/warehouse/wh-01/stock?barcode=8690002",
    "/api/v1/warehouse/wh-01/stock?product_code=UT-1",
    "/api/v1/warehouse/wh-01/stock?code=UT-1",
    "/api/v1/warehouse/wh-02/stock?barcode=8690005",
    "/api/v1/warehouse/wh-01/stock?barcode=yok",
    "/api/v1/warehouse/wh-01/stock?q=%C3%B6zel",
    "/api/v1/warehouse/wh-01/stock?q=t",
    "/api/v1/warehouse/yok/stock?barcode=8690001",
    "/api/v1/warehouse/wh-01/products/8690004",
    "/api/v1/warehouse/wh-01/products/OZ-1",
    "/api/v1/warehouse/wh-01/products/yok",
    "/api/v1/warehouse/wh-01/batch?barcodes=8690001,yok,8690005&product_codes=UT-1,PN-1",
    "/api/v1/warehouse/wh-01/batch?barcodes=8690001&only_qty=true",
    "/api/v1/warehouse/wh-01/batch?barcodes=8690004&fields=name,quantity,status",
    "/api/v1/accounts",
    "/api/v1/accounts?type=customer&q=%C3%B6zt%C3%BCrk",
    "/api/v1/accounts?limit=1&page=2",
    "/api/v1/accounts/lookup?tax_no=9876543210",
    "/api/v1/accounts/lookup?q=ay%C5%9Fe&type=CUSTOMER",
    "/api/v1/accounts/c1",
    "/api/v1/accounts/c3",
    "/api/v1/invoices",
    "/api/v1/invoices?type=sale&q=F-&start_date=2026-10-06",
    "/api/v1/invoices?warehouse_id=wh-02&account_id=s1",
    "/api/v1/invoices/i1",
    "/api/v1/invoices/F-2",
    "/api/v1/invoices/yok",
    "/api/v1/finance/accounts",
    "/api/v1/finance/accounts?type=BANK",
    "/api/v1/finance/expenses",
    "/api/v1/finance/expenses?account_id=cb-01&q=kira&limit=1",
    "/api/v1/finance/expense-categories",
    "/api/v1/reports/vat-summary?period=2026-10",
    "/api/v1/reports/financial-summary?start_date=2026-10-01&end_date=2026-10-31",
};

// Collects the answers as one text and then either writes it out or compares it, so a written file
// has the format of the recorded one. The zone is set before the first request because 1791158400
// is midnight in UTC but 03:00 in Istanbul, and another zone could move a printed time or a day's
// bounds.
TEST_F(RouteAnswers, EveryReadRouteAnswersAsRecorded) {
  // Dates and times are the shop's: recorded in Istanbul.
  ZoneScope istanbul("Europe/Istanbul");
  std::ostringstream answers;
  for (const char* target : kTargets) {
    // Each route gives two lines, the target and then the status with the body. The comparison
    // relies on this pairing, which holds as long as no body contains a line break.
    const auto a = get(target);
    answers << target << "\n" << a.status << " " << a.body << "\n";
  }
  // Product p1 is asked for twice, by its barcode 8690001 and by its code TS-1, so the answer to a
  // duplicate is recorded as well.
  const auto post = send("POST", "/api/v1/warehouse/wh-01/batch", {{"x-local-token", kApiToken}},
                         R"({"barcodes":["8690004","8690001"],"product_codes":["TS-1"],"only_qty":false})",
                         "application/json");
  answers << "POST /api/v1/warehouse/wh-01/batch\n" << post.status << " " << post.body << "\n";

  if (const char* out = std::getenv("PELVARO_WRITE_ROUTE_ANSWERS")) {
    // The temporary stream ends with this statement, which flushes and closes the file before the
    // skip.
    std::ofstream(out) << answers.str();
    // Returns from the test, so nothing is compared and the run is reported as skipped rather than
    // passed.
    GTEST_SKIP() << "answers written to " << out;
  }
  std::ifstream golden(PELVARO_SOURCE_DIR "/tests/http_api/route_answers.golden");
  // Without this stop, a missing file would show up as a difference on every line.
  ASSERT_TRUE(golden) << "no recorded answers";
  std::stringstream recorded;
  recorded << golden.rdbuf();
  // Line by line, so a difference names its route.
  std::istringstream want(recorded.str()), got(answers.str());
  std::string want_line, got_line, target;
  int line = 0;
  while (true) {
    // Both streams are read before either result is tested, which keeps them in step. The loop
    // ends when both are used up, so surplus lines on either side still reach the comparison.
    const bool more_want = static_cast<bool>(std::getline(want, want_line));
    const bool more_got = static_cast<bool>(std::getline(got, got_line));
    if (!more_want && !more_got) break;
    ++line;
    if (line % 2 == 1) target = got_line;
    EXPECT_EQ(got_line, want_line) << "line " << line << " (" << target << ")";
  }
}

}  // namespace
}  // namespace pelvaro::test
