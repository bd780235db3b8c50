/*
 * Checks the two read calls for stored day reports, the listing and the lookup by id, with JSON
 * arguments going in and JSON text or an error text coming out. Rows are put into z_reports with
 * plain SQL instead of through a day closing, so a test decides what each column holds, damaged
 * values included. The cases pin order, limits and register filter, the exact text of one report,
 * and the difference between breakdown text that does not parse, which reads as empty, and a
 * column of the wrong storage class, which fails the call.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/core_fixture.hpp"

namespace pelvaro::fiscal {
namespace {

using nlohmann::json;

class ZReportReadsTest : public test::CoreFixture {
 protected:
  // n reports of one register, z_no 1..n, with a one-rate breakdown.
  void insert_reports(const std::string& code, int n) {
    // The values are positional, so their order must follow the table's columns. fmt fills {0} and
    // {1} and turns doubled braces into single ones, while %04d is left for SQLite's printf. The
    // first row of k does not depend on n, so an n below 1 would still insert one report.
    exec(fmt::format(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < {1}) "
        "INSERT INTO z_reports SELECT printf('Z-{0}-20260925-%04d', i), i, '{0}', '2026-09-25', 10, 20, 'A', 'B', 1, "
        "100, 0, 0, 100, 0, 100, 9, "
        "'[{{\"vat_rate\":1000,\"vat_rate_percent\":\"%10\",\"taxable_amount\":91,\"vat_amount\":9,\"gross_amount\":100}}]', "
        "'CLOSED', 'metin', 30 FROM k",
        code, n));
  }
  std::vector<std::int64_t> z_numbers(const std::string& args) {
    std::vector<std::int64_t> out;
    for (const auto& z : json::parse(ok("list_z_reports", args))) out.push_back(z["z_no"]);
    return out;
  }
};

TEST_F(ZReportReadsTest, ListingLimitsAndRegisters) {
  insert_reports("K01", 40);
  auto all = z_numbers("{}");
  // Without a limit the newest 30 come back: of 40 reports these are 40 down to 11.
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(all.front(), 40);
  EXPECT_EQ(all.back(), 11);
  EXPECT_EQ(ok("list_z_reports", R"({"limit":0})"), "[]");
  // A negative limit means no limit, as in SQLite's own LIMIT clause.
  EXPECT_EQ(z_numbers(R"({"limit":-1})").size(), 40u);
  EXPECT_EQ(z_numbers(R"({"limit":3,"registerCode":null})"), (std::vector<std::int64_t>{40, 39, 38}));

  insert_reports("0K1", 2);
  // "k1" finds the two reports of 0K1 and none of K01, so the code is brought to a normal form
  // before the comparison.
  EXPECT_EQ(z_numbers(R"({"registerCode":"k1"})"), (std::vector<std::int64_t>{2, 1}));
  // An empty code still selects K01 alone (40 rows), whereas leaving the member out lists both
  // registers (40 + 2 = 42).
  EXPECT_EQ(z_numbers(R"({"registerCode":"","limit":100})").size(), 40u);
  EXPECT_EQ(z_numbers(R"({"limit":100})").size(), 42u);
  EXPECT_EQ(ok("list_z_reports", R"({"registerCode":"ZZZ"})"), "[]");
  EXPECT_EQ(fails("list_z_reports", R"({"limit":"5"})").rfind("Geçersiz argüman: `limit`", 0), 0u);
}

TEST_F(ZReportReadsTest, ReadingOneById) {
  insert_reports("K01", 1);
  // Compared as text, so the order of the members is fixed along with their values. The stored
  // breakdown comes out as a nested array, not as a quoted string.
  EXPECT_EQ(ok("get_z_report_by_id", R"({"id":"Z-K01-20260925-0001"})"),
            R"({"id":"Z-K01-20260925-0001","z_no":1,"register_code":"K01","fiscal_date":"2026-09-25",)"
            R"("start_time":10,"end_time":20,"first_receipt_no":"A","last_receipt_no":"B","receipt_count":1,)"
            R"("total_cash":100,"total_card":0,"total_veresiye":0,"total_bank":0,"total_gross":100,"total_discount":0,)"
            R"("total_net":100,"total_vat":9,"vat_breakdown":[{"vat_rate":1000,"vat_rate_percent":"%10",)"
            R"("taxable_amount":91,"vat_amount":9,"gross_amount":100}],"status":"CLOSED","escpos_receipt":"metin",)"
            R"("created_at":30})");
  // An unknown id is a successful answer of null; only a missing argument is an error.
  EXPECT_EQ(ok("get_z_report_by_id", R"({"id":"Z-K01-20260925-0002"})"), "null");
  EXPECT_EQ(fails("get_z_report_by_id", "{}").rfind("Geçersiz argüman: `id`", 0), 0u);
}

TEST_F(ZReportReadsTest, DamagedBreakdownTextReadsAsEmpty) {
  insert_reports("K01", 1);
  const std::string row = R"({"vat_rate":1,"vat_rate_percent":"%0","taxable_amount":1,"vat_amount":0,"gross_amount":1})";
  struct Case {
    std::string stored;
    // Number of breakdown rows expected in the answer. One bad element empties the whole list;
    // blanks after the array and elements written as plain arrays are accepted.
    std::size_t rows;
  } cases[] = {
      {"not json", 0},
      {row, 0},                                                       // an object, not an array
      {R"([{"vat_rate":1,"vat_rate_percent":"%0","taxable_amount":1,"vat_amount":0}])", 0},  // a key short
      {"[" + row + "] x", 0},
      {"[" + row + "]\n \t\r", 1},
      {R"([[1,"%0",1,0,1]])", 1},
      {R"([{"vat_rate":1,"vat_rate":1,"vat_rate_percent":"%0","taxable_amount":1,"vat_amount":0,"gross_amount":1}])", 0},
  };
  for (const auto& c : cases) {
    auto conn = db::Connection::open(path_);
    auto st = conn->prepare("UPDATE z_reports SET vat_breakdown_json = ?1");
    // Bound as a parameter, so the quotes in the stored text need no escaping.
    ASSERT_TRUE(st->bind_all(c.stored));
    ASSERT_TRUE(st->run());
    json z = json::parse(ok("get_z_report_by_id", R"({"id":"Z-K01-20260925-0001"})"));
    EXPECT_EQ(z["vat_breakdown"].size(), c.rows) << c.stored;
  }
}

TEST_F(ZReportReadsTest, ColumnsOfAnotherStorageClassFailTheRead) {
  insert_reports("K01", 2);
  struct Case {
    const char* update;
    const char* error;
  } cases[] = {
      {"UPDATE z_reports SET vat_breakdown_json = X'5B5D' WHERE z_no = 1",
       "SQLite Veritabanı Hatası: Invalid column type Blob at index: 16, name: vat_breakdown_json"},
      {"UPDATE z_reports SET receipt_count = 'çok' WHERE z_no = 1",
       "SQLite Veritabanı Hatası: Invalid column type Text at index: 8, name: receipt_count"},
      {"UPDATE z_reports SET first_receipt_no = X'41' WHERE z_no = 1",
       "SQLite Veritabanı Hatası: Invalid column type Blob at index: 6, name: first_receipt_no"},
  };
  for (const auto& c : cases) {
    // Restores all three columns first, so that the damage of the previous case cannot cause the
    // error of this one.
    exec("UPDATE z_reports SET vat_breakdown_json = '[]', receipt_count = 1, first_receipt_no = 'A'");
    exec(c.update);
    EXPECT_EQ(fails("get_z_report_by_id", R"({"id":"Z-K01-20260925-0001"})"), c.error) << c.update;
    // One bad row fails the whole list.
    EXPECT_EQ(fails("list_z_reports"), c.error) << c.update;
    // The list runs from the highest number down, so a limit of 1 stops at report 2 and the
    // damaged report 1 is never read.
    EXPECT_EQ(ok("list_z_reports", R"({"limit":1})").rfind(R"([{"id":"Z-K01-20260925-0002",)", 0), 0u);
  }
}

}  // namespace
}  // namespace pelvaro::fiscal
