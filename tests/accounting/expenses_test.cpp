// Recording and deleting expenses, with their cash movements.
#include <gtest/gtest.h>

#include <regex>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

// Sends expense requests through the command calls and then reads the tables with SQL, so both the
// answer and what it left behind are checked. A recording changes four things together: the
// expense row, the account balance, a cash movement and a journal entry. A deletion removes the
// first and adds opposite rows to the last two. The id that a recording returns is the thread: it
// finds the expense, its movements and its journal entries, and it is the argument of the
// deletion. Several tests count whole tables or sum from zero, so they rely on starting with no
// expenses, no movements and a zero balance on cb-01.
class ExpensesTest : public test::CoreFixture {
 protected:
  // Returns the outcome unchecked, so it serves the refusal tests as well as recorded. The extra
  // text is spliced in right after the amount and must be empty or start with a comma. Nothing is
  // escaped, so a quote in the category or account would break the JSON.
  core::Outcome record(std::int64_t amount, const std::string& extra = "", const std::string& category = "exp-kira",
                       const std::string& account = "cb-01") {
    return call("erp_record_expense", R"({"categoryId":")" + category + R"(","cashBankAccountId":")" + account +
                                          R"(","amount":)" + std::to_string(amount) + extra + "}");
  }
  // For recordings that must succeed. A failure is reported without stopping the test, and the
  // empty id returned then makes the later lookups find nothing.
  std::string recorded(std::int64_t amount, const std::string& extra = "", const std::string& category = "exp-kira",
                       const std::string& account = "cb-01") {
    auto r = record(amount, extra, category, account);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    // The answer is a JSON string, so its first and last characters are the quotes: a 10-character
    // answer gives an 8-character id.
    return r ? r->substr(1, r->size() - 2) : std::string();
  }
  std::int64_t balance(const std::string& id) {
    return query_int("SELECT balance FROM cash_bank_accounts WHERE id = '" + id + "'");
  }
  // The columns are any SQL expression. Parts joined with || turn NULL as a whole if one part is
  // NULL, so a column that may be NULL needs COALESCE.
  std::string expense(const std::string& id, const std::string& columns) {
    return query_text("SELECT " + columns + " FROM expenses WHERE id = '" + id + "'");
  }
  // Fits an expense that has not been deleted. Afterwards the reversing movement carries the same
  // reference_id, and the tests read both rows with group_concat.
  std::string movement(const std::string& expense_id, const std::string& columns) {
    return query_text("SELECT " + columns + " FROM cash_bank_transactions WHERE reference_id = '" + expense_id + "'");
  }
  std::int64_t count(const std::string& table) { return query_int("SELECT count(*) FROM " + table); }
};

TEST_F(ExpensesTest, RecordingLowersTheAccountWithOneMovement) {
  // Starting below the amount shows that an expense may overdraw the account: 10000 - 25000 =
  // -15000.
  exec("UPDATE cash_bank_accounts SET balance = 10000 WHERE id = 'cb-02'");
  const std::string id = recorded(25000, R"(,"receiptNo":"F-12","description":"Mart kirası")", "exp-kira", "cb-02");
  EXPECT_TRUE(std::regex_match(id, std::regex(R"(EXP-\d+-[0-9a-f]{8})"))) << id;
  EXPECT_EQ(balance("cb-02"), -15000);
  // The last part is 1 when both times are equal: a request that gives no date gets its creation
  // time as the expense date.
  EXPECT_EQ(expense(id, "category_id || '|' || cash_bank_account_id || '|' || amount || '|' || receipt_no || '|' || "
                        "description || '|' || (expense_date = created_at)"),
            "exp-kira|cb-02|25000|F-12|Mart kirası|1");
  EXPECT_EQ(movement(id, "account_id || '|' || trans_type || '|' || amount || '|' || balance_after || '|' || description"),
            "cb-02|EXPENSE|25000|-15000|Mart kirası");
  EXPECT_TRUE(std::regex_match(movement(id, "id"), std::regex(R"(cbt-\d+-[0-9a-f]{8})")));
  EXPECT_EQ(count("cash_bank_transactions"), 1);
  // 770 ← the bank, in the journal; deleting the expense reverses both.
  const std::string entries = "SELECT group_concat(x, ' | ') FROM (SELECT e.entry_no || ' ' || e.doc_type || ' ' || "
                              "group_concat(l.account_code || ':' || l.debit || ':' || l.credit, ' ') AS x "
                              "FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = e.id "
                              "WHERE e.reference_id = '" + id + "' GROUP BY e.id ORDER BY e.entry_no)";
  // The year comes from the entry itself, characters 5 to 8 of the number, so the expectations
  // hold in any year. Only one entry exists at this point.
  const std::string year = query_text("SELECT substr(entry_no, 5, 4) FROM journal_entries");
  EXPECT_EQ(query_text(entries), "YEV-" + year + "-00001 TEDIYE 770.01:25000:0 102.01:0:25000");
  EXPECT_EQ(ok("erp_delete_expense", R"({"expenseId":")" + id + R"("})"), "null");
  // The reversal is a second entry with the same type and reference and with debit and credit
  // swapped; the first entry stays as it was.
  EXPECT_EQ(query_text(entries), "YEV-" + year + "-00001 TEDIYE 770.01:25000:0 102.01:0:25000 | YEV-" + year +
                                     "-00002 TEDIYE 770.01:0:25000 102.01:25000:0");
  EXPECT_EQ(query_text("SELECT description FROM journal_entries WHERE entry_no LIKE '%-00002'"),
            "İptal: YEV-" + year + "-00001 - Mart kirası");
  // The refund is an INCOME row with a positive amount, and its balance_after is -15000 + 25000 =
  // 10000.
  EXPECT_EQ(query_text("SELECT group_concat(trans_type || ':' || amount || ':' || balance_after, ' ') FROM "
                       "(SELECT * FROM cash_bank_transactions WHERE reference_id = '" + id + "' ORDER BY rowid)"),
            "EXPENSE:25000:-15000 INCOME:25000:10000");
  EXPECT_EQ(balance("cb-02"), 10000);
  EXPECT_EQ(count("expenses"), 0);
}

TEST_F(ExpensesTest, MovementTextFollowsDescriptionAndReceipt) {
  struct Case {
    const char* extra;
    const char* movement_text;
    const char* stored;  // description as stored, "NULL" for none
  };
  // A description that is present wins, even an empty one, and the receipt number is then not
  // used. When it is missing or null, the movement gets the prefix plus the receipt number, or the
  // bare prefix with its trailing space. That made-up text goes to the movement alone: the expense
  // keeps NULL.
  const Case cases[] = {
      {R"(,"receiptNo":"F-12")", "Masraf Kaydı: F-12", "NULL"},
      {"", "Masraf Kaydı: ", "NULL"},
      {R"(,"receiptNo":null,"description":null)", "Masraf Kaydı: ", "NULL"},
      {R"(,"receiptNo":"F-9","description":"")", "", ""},
      {R"(,"description":"Kargo")", "Kargo", "Kargo"},
  };
  for (const auto& c : cases) {
    const std::string id = recorded(1, c.extra);
    EXPECT_EQ(movement(id, "description"), c.movement_text) << c.extra;
    EXPECT_EQ(expense(id, "COALESCE(description, 'NULL')"), c.stored) << c.extra;
  }
  // Five cases of 1 each, all on the default account of record: 0 - 5 = -5.
  EXPECT_EQ(balance("cb-01"), -5);
}

TEST_F(ExpensesTest, NonPositiveAmountsOverflowAndUnknownAccountsAreRefused) {
  // Leaves room for only 8 more before the lowest 64-bit value, -9223372036854775808, so taking
  // 100 away would overflow.
  exec("UPDATE cash_bank_accounts SET balance = -9223372036854775800 WHERE id = 'cb-03'");
  struct Case {
    std::int64_t amount;
    const char* account;
    const char* message;
  };
  const Case cases[] = {
      {0, "cb-01", "Doğrulama Hatası: Masraf tutarı pozitif olmalıdır"},
      {-5, "cb-01", "Doğrulama Hatası: Masraf tutarı pozitif olmalıdır"},
      {100, "cb-03", "Doğrulama Hatası: Kasa/banka bakiye taşması"},
      // A mistyped account never lands in the main till.
      {100, "yok", "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: yok"},
      {100, "CB-01", "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: CB-01"},
  };
  for (const auto& c : cases) {
    auto r = record(c.amount, "", "exp-kira", c.account);
    // Must stop the test on an unexpected success, because the next line reads the error of the
    // outcome.
    ASSERT_FALSE(r) << c.amount;
    EXPECT_EQ(r.error(), c.message);
  }
  // Checked after all the cases, so a row left behind by any one of them shows up here.
  EXPECT_EQ(count("expenses"), 0);
  EXPECT_EQ(count("cash_bank_transactions"), 0);
  EXPECT_EQ(balance("cb-03"), -9223372036854775800);
  EXPECT_EQ(balance("cb-01"), 0);
}

TEST_F(ExpensesTest, UnknownCategoryIsRefusedABlankAccountTakesTheDefault) {
  // Never booked under another category: the id is said back in words.
  for (const char* category : {"yok", "EXP-KIRA", ""}) {
    // Ids match exactly, case included. A blank category is refused like an unknown one, while a
    // blank account falls back to a default below.
    auto r = record(10, "", category, "cb-01");
    ASSERT_FALSE(r) << category;
    EXPECT_EQ(r.error(), std::string("Kayıt Bulunamadı: Gider kategorisi bulunamadı: ") + category);
  }
  EXPECT_EQ(count("expenses"), 0);
  EXPECT_EQ(count("cash_bank_transactions"), 0);
  EXPECT_EQ(balance("cb-01"), 0);

  // The comparison gives 1 for cb-02 and 0 for all other rows, so exactly one default is left.
  exec("UPDATE cash_bank_accounts SET is_default = (id = 'cb-02')");
  std::string id = recorded(10, "", "exp-kira", "");
  EXPECT_EQ(expense(id, "cash_bank_account_id"), "cb-02");

  // No flagged account: the main cash box.
  exec("UPDATE cash_bank_accounts SET is_default = 0");
  id = recorded(10, "", "exp-kira", "");
  EXPECT_EQ(expense(id, "cash_bank_account_id"), "cb-01");

  // An empty category table gets the catch-all row back.
  exec("PRAGMA foreign_keys = OFF; DELETE FROM expense_categories;");
  // The request still names exp-kira, yet with no categories at all it is booked under exp-diger
  // instead of being refused. Foreign keys are off for the delete because the two expenses above
  // still point to exp-kira.
  id = recorded(10);
  EXPECT_EQ(expense(id, "category_id"), "exp-diger");
  EXPECT_EQ(query_text("SELECT name || '|' || code FROM expense_categories"), "Diğer Genel Masraflar|G-06");
}

TEST_F(ExpensesTest, AMissingMainCashBoxFailsOnItsReference) {
  // The fallback to cb-01 does not depend on the row being there, so the write itself fails on the
  // foreign key. That is why the message differs from the one for a mistyped account.
  exec("UPDATE cash_bank_accounts SET is_default = 0; DELETE FROM cash_bank_accounts WHERE id = 'cb-01'");
  auto r = record(10, "", "exp-kira", "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SQLite Veritabanı Hatası: Kayıt, bulunmayan bir kayda bağlanıyor ya da başka kayıtlar ona bağlı. Seçilen kayıtların hâlâ var olduğunu kontrol edip yeniden deneyin.");
  EXPECT_EQ(count("expenses"), 0);
  EXPECT_EQ(count("cash_bank_transactions"), 0);
}

TEST_F(ExpensesTest, DeletingReversesAndTheStatementKeepsAddingUp) {
  const std::string first = recorded(12000);
  const std::string second = recorded(127050);
  const std::string third = recorded(30000);
  // 12000 + 127050 + 30000 = 169050 spent from zero. Deleting the middle one gives 127050 back,
  // which leaves -42000.
  EXPECT_EQ(balance("cb-01"), -169050);
  EXPECT_EQ(ok("erp_delete_expense", R"({"expenseId":")" + second + R"("})"), "null");
  EXPECT_EQ(balance("cb-01"), -42000);
  EXPECT_EQ(query_int("SELECT count(*) FROM expenses WHERE id = '" + second + "'"), 0);
  // Every row stays; each balance is the running sum of the rows so far.
  EXPECT_EQ(query_text("SELECT group_concat(trans_type || ':' || balance_after, ' ') FROM "
                       "(SELECT * FROM cash_bank_transactions ORDER BY rowid)"),
            "EXPENSE:-12000 EXPENSE:-139050 EXPENSE:-169050 INCOME:-42000");
  // The reversal refers to the deleted expense, so its id still links two movements after the
  // expense row is gone.
  EXPECT_EQ(query_text("SELECT group_concat(reference_id, ' ') FROM (SELECT * FROM cash_bank_transactions ORDER BY rowid)"),
            first + " " + second + " " + third + " " + second);
  // The journal keeps its numbers without a gap: the reversal takes the next.
  EXPECT_EQ(query_text("SELECT group_concat(substr(entry_no, 10), ' ') FROM (SELECT * FROM journal_entries ORDER BY entry_no)"),
            "00001 00002 00003 00004");
  // Debits less credits on the cash account must equal the balance of cb-01: 127050 - 169050 =
  // -42000.
  EXPECT_EQ(query_int("SELECT SUM(debit) - SUM(credit) FROM journal_entry_lines WHERE account_code = '100.01'"), -42000);
  // Twice, or an id nobody has: said in words, nothing changes.
  EXPECT_EQ(fails("erp_delete_expense", R"({"expenseId":")" + second + R"("})"), "Kayıt Bulunamadı: Gider bulunamadı: " + second);
  EXPECT_EQ(fails("erp_delete_expense", R"({"expenseId":"EXP-0-yok"})"), "Kayıt Bulunamadı: Gider bulunamadı: EXP-0-yok");
  EXPECT_EQ(balance("cb-01"), -42000);
  EXPECT_EQ(count("cash_bank_transactions"), 4);
  EXPECT_EQ(count("journal_entries"), 4);

  // An expense whose account row is gone still goes; the money goes back
  // where its movement took it from.
  exec("PRAGMA foreign_keys = OFF; UPDATE expenses SET cash_bank_account_id = 'gone' WHERE id = '" + third + "'");
  EXPECT_EQ(ok("erp_delete_expense", R"({"expenseId":")" + third + R"("})"), "null");
  EXPECT_EQ(count("expenses"), 1);
  EXPECT_EQ(count("cash_bank_transactions"), 5);
  // -42000 + 30000 = -12000, the first expense alone. The refund reached cb-01 although the
  // expense row named another account.
  EXPECT_EQ(balance("cb-01"), -12000);
}

TEST_F(ExpensesTest, AFailingMovementWriteLeavesEverythingAsItWas) {
  exec("UPDATE cash_bank_accounts SET balance = 900 WHERE id = 'cb-01'");
  // Recorded before the trigger exists, so there is one complete expense to try to delete: 900 -
  // 100 = 800.
  const std::string kept = recorded(100);
  exec(R"sql(
    CREATE TRIGGER no_expense_movement BEFORE INSERT ON cash_bank_transactions WHEN NEW.reference_id LIKE 'EXP-%'
    BEGIN SELECT RAISE(ABORT, 'hareket yazılamadı'); END;
  )sql");
  auto r = record(250);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "SQLite Veritabanı Hatası: hareket yazılamadı");
  // The reversing movement cannot be written either: the expense stays.
  EXPECT_EQ(fails("erp_delete_expense", R"({"expenseId":")" + kept + R"("})"),
            "SQLite Veritabanı Hatası: hareket yazılamadı");
  // Neither attempt left a trace: a half-done recording would show 800 - 250 = 550, a half-done
  // deletion 800 + 100 = 900.
  EXPECT_EQ(balance("cb-01"), 800);
  EXPECT_EQ(count("expenses"), 1);
  EXPECT_EQ(count("cash_bank_transactions"), 1);
  EXPECT_EQ(count("journal_entries"), 1);
}

TEST_F(ExpensesTest, ArgumentsAreReadStrictly) {
  // A missing category, a fraction and a number in quotes. Only the start of the message is
  // compared, because the argument it names differs between the cases.
  for (const char* bad : {R"({"cashBankAccountId":"cb-01","amount":5})", R"({"categoryId":"exp-kira","cashBankAccountId":"cb-01","amount":2.5})",
                          R"({"categoryId":"exp-kira","cashBankAccountId":"cb-01","amount":"5"})"}) {
    EXPECT_TRUE(fails("erp_record_expense", bad).starts_with("Geçersiz argüman: `")) << bad;
  }
  EXPECT_TRUE(fails("erp_delete_expense", "{}").starts_with("Geçersiz argüman: `expenseId`"));
  EXPECT_EQ(count("expenses"), 0);
}

}  // namespace
}  // namespace pelvaro
