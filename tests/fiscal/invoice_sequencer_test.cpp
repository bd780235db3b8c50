/*
 * Checks how invoice and Z numbers are drawn from the fiscal_counters table, mostly through the
 * named commands and in places by calling the sequencer functions on a connection. An invoice
 * number is a three-character register code, the year and a nine-digit sequence, 16 characters in
 * all, counted per register and year. Peeking computes the next number without storing anything,
 * while issuing advances the counter, so the tests read the table after the calls to see which of
 * the two happened.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "db/pragmas.hpp"
#include "fiscal/invoice_sequencer.hpp"
#include "fiscal/local_calendar.hpp"
#include "platform/civil_time.hpp"
#include "platform/clock.hpp"
#include "support/core_fixture.hpp"
#include "support/zone_scope.hpp"

namespace pelvaro::fiscal {
namespace {

// The cases pin the order of the steps: drop everything but ASCII letters and digits, uppercase,
// keep the first three characters, then pad on the left with zeros. "k-01x" becomes K01X and is
// cut to K01, and "İST1" loses its non-ASCII first letter. When nothing is left, the code falls
// back to K01.
TEST(RegisterCodeTest, Normalization) {
  struct Case {
    const char* raw;
    const char* code;
  } cases[] = {{"", "K01"},      {"  - -- ", "K01"}, {"k01", "K01"},  {"5", "005"},     {"ab", "0AB"},
               {"kasa-2", "KAS"}, {"İST1", "ST1"},   {"A1B2C3", "A1B"}, {"k-01x", "K01"}, {"7", "007"},
               {"k1", "0K1"},    {"şğü", "K01"},     {"abcd", "ABC"}};
  for (const auto& c : cases) EXPECT_EQ(normalize_register_code(c.raw), c.code) << c.raw;
}

class InvoiceSequencerTest : public test::CoreFixture {
 protected:
  // Returns -1 when the key has no row, which tells a counter that was never created from one that
  // stands at 0.
  std::int64_t counter(const std::string& key) {
    return query_int("SELECT COALESCE((SELECT last_sequence FROM fiscal_counters WHERE counter_key = '" + key +
                     "'), -1)");
  }
};

TEST_F(InvoiceSequencerTest, PeekThenIssueInSixteenCharacters) {
  const std::string args = R"({"registerCode":"K01","year":2026})";
  // Command results are JSON text, so the expected strings carry their quotes.
  EXPECT_EQ(ok("peek_next_invoice_number", args), R"("K012026000000001")");
  EXPECT_EQ(ok("peek_next_invoice_number", args), R"("K012026000000001")");
  EXPECT_EQ(counter("K01-2026"), -1);
  EXPECT_EQ(ok("get_next_invoice_number", args), R"("K012026000000001")");
  EXPECT_EQ(query_int("SELECT fiscal_year FROM fiscal_counters WHERE counter_key = 'K01-2026'"), 2026);
  EXPECT_EQ(ok("get_next_invoice_number", args), R"("K012026000000002")");
  EXPECT_EQ(ok("get_next_invoice_number", args), R"("K012026000000003")");
  EXPECT_EQ(ok("peek_next_invoice_number", args), R"("K012026000000004")");
  EXPECT_EQ(counter("K01-2026"), 3);

  // Years and registers keep counters of their own; the code is normalised.
  EXPECT_EQ(ok("get_next_invoice_number", R"({"registerCode":"k01","year":2027})"), R"("K012027000000001")");
  // "k-2" normalises to K2 and is padded to 0K2, which opens a third counter; the null code below
  // falls back to K01 and continues its 2026 sequence at 4.
  EXPECT_EQ(ok("get_next_invoice_number", R"({"registerCode":"k-2","year":2026})"), R"("0K22026000000001")");
  EXPECT_EQ(ok("get_next_invoice_number", R"({"registerCode":null,"year":2026})"), R"("K012026000000004")");
  EXPECT_EQ(query_int("SELECT count(*) FROM fiscal_counters"), 3);
}

TEST_F(InvoiceSequencerTest, AbsentYearIsTheShopsCalendarYear) {
  const std::string year = std::to_string(platform::local_from_unix(platform::unix_now()).date.year);
  EXPECT_EQ(ok("peek_next_invoice_number"), "\"K01" + year + "000000001\"");
  EXPECT_EQ(ok("get_next_invoice_number"), "\"K01" + year + "000000001\"");
  EXPECT_EQ(counter("K01-" + year), 1);
}

TEST_F(InvoiceSequencerTest, MalformedNumbersAreRefusedWithoutTouchingTheCounter) {
  struct Case {
    const char* args;
    const char* number;
    int length;
    // The key the counter would have had, used to prove that the refused call left no row behind.
    const char* key;
  } cases[] = {
      {R"({"year":99999})", "K0199999000000001", 17, "K01-99999"},
      {R"({"year":999})", "K01999000000001", 15, "K01-999"},
      {R"({"year":-100})", "K01-100000000001", 16, "K01--100"},
  };
  // A year of -100 takes four characters with its sign, so that number is 16 long and is still
  // refused: length alone does not decide.
  for (const auto& c : cases) {
    EXPECT_EQ(fails("get_next_invoice_number", c.args),
              fmt::format("Doğrulama Hatası: Üretilen fatura numarası 16 hane olmalıdır: {} ({} hane)", c.number,
                          c.length));
    EXPECT_EQ(counter(c.key), -1) << c.key;
  }
  // The last nine-digit sequence is issued; the one after it is refused and
  // the counter stays where it was.
  exec("INSERT INTO fiscal_counters VALUES ('K01-2026', 'K01', 2026, 999999998, 0)");
  EXPECT_EQ(ok("get_next_invoice_number", R"({"year":2026})"), R"("K012026999999999")");
  // Sequence 1000000000 needs ten digits, which makes 3 + 4 + 10 = 17 characters.
  EXPECT_EQ(fails("get_next_invoice_number", R"({"year":2026})"),
            "Doğrulama Hatası: Üretilen fatura numarası 16 hane olmalıdır: K0120261000000000 (17 hane)");
  EXPECT_EQ(counter("K01-2026"), 999999999);
}

TEST_F(InvoiceSequencerTest, ArgumentsOfTheWrongKindAreRefusedBeforeTheBody) {
  // 4294967296 is 2^32, one past the unsigned 32-bit range; cut down to 32 bits it would pass as
  // year 0.
  for (const char* args : {R"({"year":"2026"})", R"({"year":2026.5})", R"({"year":4294967296})",
                           R"({"registerCode":1})"}) {
    // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(fails("get_next_invoice_number", args).rfind("Geçersiz argüman: `", 0), 0u) << args;
    EXPECT_EQ(fails("peek_next_invoice_number", args).rfind("Geçersiz argüman: `", 0), 0u) << args;
  }
  EXPECT_EQ(query_int("SELECT count(*) FROM fiscal_counters"), 0);
}

TEST_F(InvoiceSequencerTest, ParallelCallersNeverShareANumber) {
  constexpr int kCallers = 8;
  constexpr int kEach = 50;
  // Sized before the threads start, so each thread appends to its own element and no lock is
  // needed.
  std::vector<std::vector<std::string>> got(kCallers);
  std::vector<std::thread> threads;
  for (int t = 0; t < kCallers; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto r = call("get_next_invoice_number", R"({"registerCode":"K01","year":2026})");
        // An error is stored as text and not asserted in the thread; the length check after the
        // joins then fails and prints it.
        got[t].push_back(r ? *r : "error: " + r.error());
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> distinct;
  for (const auto& list : got) {
    for (const auto& n : list) {
      ASSERT_EQ(n.size(), 18u) << n;  // 16 characters in quotes
      distinct.insert(n);
    }
  }
  // The sequence is zero-padded, so the set's text order is also numeric order. 400 distinct
  // values running from 1 to 400 leave no room for a gap or a repeat.
  EXPECT_EQ(distinct.size(), 400u);
  EXPECT_EQ(*distinct.begin(), R"("K012026000000001")");
  EXPECT_EQ(*distinct.rbegin(), R"("K012026000000400")");
  EXPECT_EQ(counter("K01-2026"), 400);
}

// The Z key holds no year, so 2027 continues at 2 where an invoice counter would start again. The
// stored row keeps fiscal_year 2026 from the first call but takes updated_at 200 from the second.
TEST_F(InvoiceSequencerTest, ZCounterRunsAcrossYearsAndKeepsItsFirstYear) {
  auto conn = db::Connection::open(path_);
  ASSERT_TRUE(conn);
  ASSERT_TRUE(db::apply_connection_pragmas(*conn));
  EXPECT_EQ(next_z_number(*conn, z_counter_key("K01"), "K01", 2026, 100).value(), 1);
  EXPECT_EQ(next_z_number(*conn, z_counter_key("K01"), "K01", 2027, 200).value(), 2);
  EXPECT_EQ(next_z_number(*conn, z_counter_key("K02"), "K02", 2027, 300).value(), 1);
  EXPECT_EQ(query_text("SELECT fiscal_year || '/' || last_sequence || '/' || updated_at FROM fiscal_counters "
                       "WHERE counter_key = 'K01-Z'"),
            "2026/2/200");
}

// The year of a number taken without one is the shop's (TZ, else
// Europe/Istanbul), never the machine's: in a zone where it is already
// tomorrow or still yesterday, the year is that zone's.
TEST_F(InvoiceSequencerTest, TheYearIsTheShopsZones) {
  auto conn = db::Connection::open(path_);
  ASSERT_TRUE(conn);
  // Read once, so the expected year in every zone comes from the same instant.
  const std::int64_t now = platform::unix_now();
  // The first two zones are UTC+14 and UTC-12 (the Etc names reverse the sign), 26 hours apart, so
  // their dates differ at any moment. The explicit element type is needed because nullptr, which
  // stands for an unset TZ, would break deduction.
  for (const char* zone : std::initializer_list<const char*>{"Pacific/Kiritimati", "Etc/GMT+12", "Europe/Istanbul", nullptr}) {
    const test::ZoneScope scope(zone);
    const std::int32_t year = platform::local_from_unix(now).date.year;
    SCOPED_TRACE(zone ? zone : "TZ unset");
    EXPECT_EQ(current_fiscal_year(), year);
    EXPECT_EQ(local_year_from_clock(), year);
    // Peeking stores nothing, so the sequence is still 1 on each pass, even where zones share a
    // year.
    EXPECT_EQ(peek_invoice_sequence(*conn, "K01", std::nullopt), fmt::format("K01{}000000001", year));
  }
}

}  // namespace
}  // namespace pelvaro::fiscal
