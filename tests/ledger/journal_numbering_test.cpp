/*
 * Checks how a journal number is made: a time gives the local year, the year picks a sequence, and
 * the two are joined as YEV-year-number. The first tests call the helpers for the year and the
 * text alone. Those on JournalNumberingDb draw numbers through a database connection, where the
 * entries already stored decide the next number and a failing query must come back as an error.
 */
#include "ledger/internal/journal_writer.hpp"

#include <gtest/gtest.h>

#include "support/db_fixture.hpp"
#include "support/zone_scope.hpp"

namespace pelvaro {
namespace {

// The year of an article is the shop's: Istanbul's new year begins three
// hours before UTC's.
TEST(JournalNumbering, ArticleYearIsTheShopsLocalYear) {
  struct Case {
    const char* tz;
    std::int64_t secs;
    const char* year;
  };
  // The cases stand on both sides of a year's first second: in Istanbul 1735678799 is still 2024
  // and 1735678800 is 2025, while UTC changes at 1735689600, 10800 seconds later. The time -5 is
  // 23:59:55 on 31 December 1969 in UTC, yet 1970 in Istanbul.
  const Case cases[] = {
      {"Europe/Istanbul", 1798752600, "2027"},  // 00:30 on 1 January 2027 in Istanbul, 21:30 UTC the day before
      {"Europe/Istanbul", 1798750799, "2026"},  // 23:59:59 on 31 December 2026 in Istanbul
      {"Europe/Istanbul", 1735678800, "2025"},  // 00:00 on 1 January 2025 in Istanbul
      {"Europe/Istanbul", 1735678799, "2024"},
      {"Europe/Istanbul", 0, "1970"},
      {"Europe/Istanbul", -5, "1970"},
      {"Europe/Istanbul", 951782400, "2000"},
      {"Europe/Istanbul", 4102444800, "2100"},
      {"Europe/Istanbul", -2208988800, "1900"},
      {"UTC", 1798752600, "2026"},
      {"UTC", 1735689599, "2024"},
      {"UTC", 1735689600, "2025"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so that each case is judged in its own zone.
    test::ZoneScope zone(c.tz);
    EXPECT_EQ(ledger::journal_year(c.secs), c.year) << c.tz << " " << c.secs;
  }
}

// The number is padded to five digits but not cut to them: 123456 keeps all six.
TEST(JournalNumbering, NumberForm) {
  EXPECT_EQ(ledger::format_journal_number("2025", 42), "YEV-2025-00042");
  EXPECT_EQ(ledger::format_journal_number("2025", 123456), "YEV-2025-123456");
  EXPECT_EQ(ledger::journal_entry_id("INV-1-ab"), "jrn-INV-1-ab");
}

class JournalNumberingDb : public test::DbFixture {};

TEST_F(JournalNumberingDb, EachYearHasItsOwnSequence) {
  auto conn = inspect();
  auto first = ledger::draw_journal_number(conn, 1735689600);  // 2025
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(*first, "YEV-2025-00001");
  auto epoch = ledger::draw_journal_number(conn, 0);
  ASSERT_TRUE(epoch);
  EXPECT_EQ(*epoch, "YEV-1970-00001");

  // Entries of other forms and other years do not count.
  for (int i = 0; i < 7; ++i) {
    // Seven rows go in, so a draw that simply counted rows would give 00008 below.
    exec("INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, "
         "is_balanced, created_at) VALUES ('e" + std::to_string(i) + "', 'X" + std::to_string(i) +
         "', 0, 'SATIS', 'd', 0, 0, 1, 0)");
  }
  auto next = ledger::draw_journal_number(conn, 1767225600);  // 2026
  ASSERT_TRUE(next);
  EXPECT_EQ(*next, "YEV-2026-00001");
}

TEST_F(JournalNumberingDb, AnArticleHalfAnHourIntoTheNewYearIsNumberedInIt) {
  test::ZoneScope zone("Europe/Istanbul");
  auto conn = inspect();
  // In UTC this moment is still in 2026, so the number also shows that the draw uses the local
  // year.
  auto n = ledger::draw_journal_number(conn, 1798752600);  // 2027-01-01 00:30 in Istanbul
  ASSERT_TRUE(n) << n.error().display();
  EXPECT_EQ(*n, "YEV-2027-00001");
}

TEST_F(JournalNumberingDb, FailingCountIsAnError) {
  auto conn = inspect();
  // With the table renamed the query fails. That must surface as an error, since taking it for an
  // empty year would hand out 00001 again.
  ASSERT_TRUE(conn.exec("ALTER TABLE journal_entries RENAME TO je_moved"));
  auto n = ledger::draw_journal_number(conn, 0);
  ASSERT_FALSE(n);
  EXPECT_NE(n.error().display().find("SQLite Veritabanı Hatası: "), std::string::npos);
  ASSERT_TRUE(conn.exec("ALTER TABLE je_moved RENAME TO journal_entries"));
}

}  // namespace
}  // namespace pelvaro
