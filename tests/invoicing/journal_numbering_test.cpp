/*
 * Pins the text forms of journal dates, entry numbers and line ids, then asks next_journal_number
 * for numbers against a real database. The formatting tests need no fixture. The database tests
 * show that the running count comes from the stored journal_entries rows, while the year comes
 * from the time passed in.
 */
#include "invoicing/journal_numbering.hpp"

#include <gtest/gtest.h>

#include "support/db_fixture.hpp"

namespace pelvaro {
namespace {

using invoicing::format_civil_date;

TEST(JournalNumbering, CivilDates) {
  struct Case {
    std::int64_t secs;
    const char* date;
  };
  // Times before the epoch round toward zero: -5 still gives 1970-01-01, while -86400, a whole day
  // back, gives 1969-12-31.
  const Case cases[] = {
      {0, "1970-01-01"},          {-5, "1970-01-01"},          {-86400, "1969-12-31"},
      {951782400, "2000-02-29"},  {1735689599, "2024-12-31"},  {1735689600, "2025-01-01"},
      {4102444800, "2100-01-01"}, {-2208988800, "1900-01-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_civil_date(c.secs), c.date) << c.secs;
  EXPECT_EQ(invoicing::journal_year(1735689600), "2025");
}

TEST(JournalNumbering, NumberForm) {
  EXPECT_EQ(invoicing::format_journal_number("2025", 42), "YEV-2025-00042");
  EXPECT_EQ(invoicing::format_journal_number("2025", 123456), "YEV-2025-123456");
  EXPECT_EQ(invoicing::journal_entry_id("INV-1-ab"), "jrn-INV-1-ab");
  // The last six characters are not predicted here, so only the prefix and the length are checked.
  const auto line = invoicing::journal_line_id(1700000000, 2);
  EXPECT_EQ(line.rfind("jrnl-1700000000-2-", 0), 0u);
  EXPECT_EQ(line.size(), std::string("jrnl-1700000000-2-").size() + 6);
}

class JournalNumberingDb : public test::DbFixture {};

TEST_F(JournalNumberingDb, OneRunningCountOverAllYears) {
  auto conn = inspect();
  auto first = invoicing::next_journal_number(conn, 1735689600);  // 2025
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(*first, "YEV-2025-00001");
  // Asking for a number stores no entry, so the second call gets 00001 again.
  auto epoch = invoicing::next_journal_number(conn, 0);
  ASSERT_TRUE(epoch);
  EXPECT_EQ(*epoch, "YEV-1970-00001");

  // Seven entries dated 1970 make the next number for 2026 an 8, so the count does not restart
  // with the year.
  for (int i = 0; i < 7; ++i) {
    exec("INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, "
         "is_balanced, created_at) VALUES ('e" + std::to_string(i) + "', 'X" + std::to_string(i) +
         "', 0, 'SATIS', 'd', 0, 0, 1, 0)");
  }
  auto next = invoicing::next_journal_number(conn, 1767225600);  // 2026
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, "YEV-2026-00008");
}

TEST_F(JournalNumberingDb, FailingCountIsAnError) {
  auto conn = inspect();
  // With the table renamed the count cannot be read, and that must come back as an error, not as
  // number 1.
  ASSERT_TRUE(conn.exec("ALTER TABLE journal_entries RENAME TO je_moved"));
  auto n = invoicing::next_journal_number(conn, 0);
  ASSERT_FALSE(n);
  EXPECT_NE(n.error().display().find("SQLite Veritabanı Hatası: "), std::string::npos);
  ASSERT_TRUE(conn.exec("ALTER TABLE je_moved RENAME TO journal_entries"));
}

}  // namespace
}  // namespace pelvaro
