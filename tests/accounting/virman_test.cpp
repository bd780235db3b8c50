// Transfers between cash, bank and terminal accounts.
#include <gtest/gtest.h>

#include <regex>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

// Runs the erp_execute_virman command with JSON arguments, then reads the tables with SQL to see
// what it wrote. A successful call answers a quoted reference, and that reference leads to the two
// movement rows and the journal entry of the transfer. The tests count on accounts that start at
// zero and on an empty movement table, so they set just the balances they need.
class VirmanTest : public test::CoreFixture {
 protected:
  // The ids go into the JSON unescaped. extra lands inside the payload right after the amount, so
  // it has to bring its own leading comma, as in ,"notes":null.
  core::Outcome transfer(const std::string& from, const std::string& to, std::int64_t amount,
                         const std::string& extra = "") {
    return call("erp_execute_virman", R"({"payload":{"from_account_id":")" + from + R"(","to_account_id":")" + to +
                                          R"(","amount":)" + std::to_string(amount) + extra + "}}");
  }
  std::int64_t balance(const std::string& id) {
    return query_int("SELECT balance FROM cash_bank_accounts WHERE id = '" + id + "'");
  }
  std::int64_t total() { return query_int("SELECT SUM(balance) FROM cash_bank_accounts"); }
  std::int64_t movements() { return query_int("SELECT count(*) FROM cash_bank_transactions"); }
  // Drops the first and last character without looking at them. It needs at least two characters:
  // on an empty string substr(1) throws.
  static std::string unquote(const std::string& s) { return s.substr(1, s.size() - 2); }
};

TEST_F(VirmanTest, MovesTheAmountWithTwoMovementsUnderOneReference) {
  // Sending 50000 from 20000 leaves -30000, so the transfer has to overdraw the source.
  exec("UPDATE cash_bank_accounts SET balance = 20000 WHERE id = 'cb-01'");
  auto r = transfer("cb-01", "cb-02", 50000);
  ASSERT_TRUE(r) << r.error();
  // Asserted, not expected: the reference is unquoted and pasted into SQL below. The pattern
  // covers the quotes too.
  ASSERT_TRUE(std::regex_match(*r, std::regex(R"("VRM-\d+-[0-9a-f]{8}")"))) << *r;
  const std::string ref = unquote(*r);
  // The source may go below zero; the sum of all balances stays.
  EXPECT_EQ(balance("cb-01"), -30000);
  EXPECT_EQ(balance("cb-02"), 50000);
  EXPECT_EQ(total(), 20000);
  // The amount is positive in both rows and trans_type carries the direction. balance_after
  // belongs to the row's own account: 20000 - 50000 = -30000, then 0 + 50000 = 50000.
  EXPECT_EQ(query_text("SELECT group_concat(account_id || '|' || trans_type || '|' || amount || '|' || balance_after "
                       "|| '|' || description, ';') FROM (SELECT * FROM cash_bank_transactions WHERE reference_id = '" +
                       ref + "' ORDER BY rowid)"),
            "cb-01|TRANSFER_OUT|50000|-30000|Virman Çıkış: Hesaplar Arası Virman;"
            "cb-02|TRANSFER_IN|50000|50000|Virman Giriş: Hesaplar Arası Virman");
  // No filter on the reference here, so the full match also proves that the table holds exactly
  // two movements.
  EXPECT_TRUE(std::regex_match(
      query_text("SELECT group_concat(id, ' ') FROM (SELECT id FROM cash_bank_transactions ORDER BY rowid)"),
      std::regex(R"(cbt-\d+-[0-9a-f]{8} cbt-\d+-[0-9a-f]{8})")));
  // The journal moves the same money: the receiving bank ← the giving cash box.
  EXPECT_EQ(query_text("SELECT e.doc_type || ' ' || group_concat(l.account_code || ':' || l.debit || ':' || l.credit, "
                       "' ') FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = e.id "
                       "WHERE e.reference_id = '" + ref + "' GROUP BY e.id"),
            "MAHSUP 102.01:50000:0 100.01:0:50000");
}

TEST_F(VirmanTest, NotesFillBothDescriptions) {
  struct Case {
    const char* extra;
    const char* out;
    const char* in;
  };
  // An empty note is kept as empty text after the prefix, while null gets the default text, the
  // same as leaving notes out.
  const Case cases[] = {
      {R"(,"notes":"")", "Virman Çıkış: ", "Virman Giriş: "},
      {R"(,"notes":"Günlük hasılat")", "Virman Çıkış: Günlük hasılat", "Virman Giriş: Günlük hasılat"},
      {R"(,"notes":null)", "Virman Çıkış: Hesaplar Arası Virman", "Virman Giriş: Hesaplar Arası Virman"},
  };
  for (const auto& c : cases) {
    auto r = transfer("cb-03", "cb-02", 700, c.extra);
    ASSERT_TRUE(r) << r.error();
    const std::string ref = unquote(*r);
    // Rows of earlier rounds stay in the table, so each round finds its own by reference.
    EXPECT_EQ(query_text("SELECT description FROM cash_bank_transactions WHERE reference_id = '" + ref +
                         "' AND trans_type = 'TRANSFER_OUT'"),
              c.out);
    EXPECT_EQ(query_text("SELECT description FROM cash_bank_transactions WHERE reference_id = '" + ref +
                         "' AND trans_type = 'TRANSFER_IN'"),
              c.in);
  }
  // Nothing is reset between the rounds: 3 * 700 = 2100 has left one account and reached the
  // other.
  EXPECT_EQ(balance("cb-03"), -2100);
  EXPECT_EQ(balance("cb-02"), 2100);
}

TEST_F(VirmanTest, RefusalsChangeNothing) {
  // cb-02 stands 807 below the largest 64-bit integer and cb-03 stands 808 above the smallest, so
  // moving 5000 overflows either one.
  exec("UPDATE cash_bank_accounts SET balance = 9223372036854775000 WHERE id = 'cb-02';"
       "UPDATE cash_bank_accounts SET balance = -9223372036854775000 WHERE id = 'cb-03';"
       "UPDATE cash_bank_accounts SET balance = 500 WHERE id = 'cb-01'");
  struct Case {
    const char* from;
    const char* to;
    std::int64_t amount;
    const char* message;
  };
  // The first case breaks two rules and shows that the account comparison comes before the amount
  // check. CB-01 counts as a different account from cb-01, and as one that does not exist. The two
  // overflow cases each fail on one side alone: cb-01 could go to -4500 or 5500 without trouble.
  const Case cases[] = {
      {"cb-01", "cb-01", 0, "Çıkış ve giriş hesabı aynı olamaz"},
      {"cb-01", "cb-02", 0, "Transfer tutarı pozitif olmalıdır"},
      {"cb-01", "cb-02", -5, "Transfer tutarı pozitif olmalıdır"},
      {"cb-01", "CB-01", 100, "Doğrulama Hatası: Giriş kasa/banka hesabı bulunamadı"},
      {"cb-99", "cb-01", 100, "Doğrulama Hatası: Çıkış kasa/banka hesabı bulunamadı"},
      {"cb-01", "cb-02", 5000, "Doğrulama Hatası: Kasa/banka bakiye taşması"},
      {"cb-03", "cb-01", 5000, "Doğrulama Hatası: Kasa/banka bakiye taşması"},
  };
  for (const auto& c : cases) {
    auto r = transfer(c.from, c.to, c.amount);
    ASSERT_FALSE(r) << c.from << "->" << c.to;
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_EQ(balance("cb-01"), 500);
  EXPECT_EQ(balance("cb-02"), 9223372036854775000);
  EXPECT_EQ(balance("cb-03"), -9223372036854775000);
  EXPECT_EQ(movements(), 0);
  // SQLite turns an integer sum that overflows into a REAL, so the type is checked besides the
  // value.
  EXPECT_EQ(query_text("SELECT typeof(balance) FROM cash_bank_accounts WHERE id = 'cb-02'"), "integer");
}

}  // namespace
}  // namespace pelvaro
