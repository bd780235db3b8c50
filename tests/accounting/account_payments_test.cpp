/*
 * Sends account payments through the erp_record_account_payment command and reads back the card
 * balance, the account posting, the cash movement and the journal lines they leave. The fixture
 * seeds four cards before each test; pay() builds the request, while balance(), cash() and
 * movements() read stored rows with plain SQL, so the command's effect is checked apart from its
 * answer. A COLLECTION lowers the signed card balance and a PAYMENT raises it, for customers and
 * suppliers alike. Refused requests must leave those rows as they were.
 */
#include <gtest/gtest.h>

#include <regex>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

class AccountPaymentsTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The base SetUp has to come first, since these rows go into tables it prepares. 'big' sits 7
    // below the largest 64-bit integer and 'small' 8 above the smallest, so a payment of 100 in
    // the wrong direction overflows either one.
    exec(R"sql(
      INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES
        ('cust', 'CUSTOMER', 'C', 'Müşteri', 10000, 0),
        ('supp', 'SUPPLIER', 'S', 'Tedarikçi', -8000, 0),
        ('big', 'CUSTOMER', 'B', 'Büyük', 9223372036854775800, 0),
        ('small', 'SUPPLIER', 'M', 'Küçük', -9223372036854775800, 0);
    )sql");
  }
  // The request is glued together without JSON escaping, so arguments must not contain quotes or
  // backslashes. extra is pasted after the amount, inside the payload object, and therefore has to
  // begin with a comma, as in ,"affect_cash":true.
  core::Outcome pay(const std::string& account, const std::string& type, std::int64_t amount,
                    const std::string& extra = "") {
    return call("erp_record_account_payment", R"({"payload":{"account_id":")" + account + R"(","payment_type":")" +
                                                  type + R"(","amount":)" + std::to_string(amount) + extra + "}}");
  }
  std::int64_t balance(const std::string& id) {
    return query_int("SELECT current_balance FROM accounts WHERE id = '" + id + "'");
  }
  std::int64_t cash(const std::string& id) {
    return query_int("SELECT balance FROM cash_bank_accounts WHERE id = '" + id + "'");
  }
  std::int64_t movements() { return query_int("SELECT count(*) FROM cash_bank_transactions"); }
  // Drops the first and last character, turning the JSON string answer "act-..." into the bare id
  // used in SQL. It needs a string that still has both quotes.
  static std::string unquote(const std::string& s) { return s.substr(1, s.size() - 2); }
};

// The amount is checked before the type: 0 with the type bogus reports the amount. A bad type is
// echoed untrimmed, hence the two spaces before payments in the last message. These errors carry
// no "Doğrulama Hatası: " prefix, unlike those that depend on stored rows.
TEST_F(AccountPaymentsTest, CommandSideChecks) {
  struct Case {
    std::int64_t amount;
    const char* type;
    const char* message;
  };
  const Case cases[] = {
      {0, "bogus", "İşlem tutarı pozitif olmalıdır"},
      {-100, "PAYMENT", "İşlem tutarı pozitif olmalıdır"},
      {5, "Tahsilat", "Geçersiz işlem tipi: Tahsilat"},
      {5, " payments ", "Geçersiz işlem tipi:  payments "},
  };
  for (const auto& c : cases) {
    auto r = pay("cust", c.type, c.amount);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_EQ(balance("cust"), 10000);
}

TEST_F(AccountPaymentsTest, CollectionFromCustomerMovesDefaultCash) {
  // The type is accepted with surrounding spaces and in lower case. From 10000 a collection of
  // 4000 leaves 6000, and since no cash account is named the money lands in cb-01.
  auto r = pay("cust", "  collection ", 4000, R"(,"description":"Elden")");
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(std::regex_match(*r, std::regex(R"("act-\d+-[0-9a-f]{8}")"))) << *r;
  const std::string id = unquote(*r);
  EXPECT_EQ(balance("cust"), 6000);
  // The posting's reference_id is its own id. The cash movement carries the same id, which is how
  // the two sides are joined in the queries here.
  EXPECT_EQ(query_text("SELECT doc_type || '|' || debit || '|' || credit || '|' || balance_after || '|' || "
                       "reference_id || '|' || description FROM account_transactions WHERE id = '" + id + "'"),
            "TAHSİLAT|0|4000|6000|" + id + "|Elden");
  EXPECT_EQ(cash("cb-01"), 4000);
  EXPECT_EQ(query_text("SELECT account_id || '|' || trans_type || '|' || amount || '|' || balance_after || '|' || "
                       "description FROM cash_bank_transactions WHERE reference_id = '" + id + "'"),
            "cb-01|INCOME|4000|4000|Elden");
  EXPECT_TRUE(std::regex_match(query_text("SELECT id FROM cash_bank_transactions"), std::regex(R"(cbt-\d+-[0-9a-f]{8})")));
}

// The cases share one database and run in order, so every expected balance builds on the rows
// before it. The customer goes 10000, 12500, 15000 and ends at 12500; the supplier goes -8000,
// -5500, -8000, -10500, -13000, -15500. Adding, removing or reordering a case means recomputing
// the later ones.
TEST_F(AccountPaymentsTest, PaymentKindsAndCashEffect) {
  struct Case {
    const char* account;
    const char* type;
    const char* extra;
    std::int64_t balance_after;
    const char* doc_type;
    const char* cash_account;  // nullptr: no money moves
    std::int64_t cash_after;
    const char* journal;  // the entry's lines, "code:debit:credit"
  };
  // When affect_cash is absent, a customer PAYMENT moves no money but a supplier PAYMENT does.
  // Setting it to true makes the customer case pay out of cb-01 and credits 100.01 instead of
  // 649.01, while the doc_type stays BORÇ DEKONTU.
  const Case cases[] = {
      // A debit note: the customer is charged against 649, no money moves.
      {"cust", "PAYMENT", "", 12500, "BORÇ DEKONTU", nullptr, 0, "120.01:2500:0 649.01:0:2500"},
      {"cust", "PAYMENT", R"(,"affect_cash":true)", 15000, "BORÇ DEKONTU", "cb-01", -2500,
       "120.01:2500:0 100.01:0:2500"},
      {"supp", "PAYMENT", "", -5500, "ÖDEME", "cb-01", -5000, "320.01:2500:0 100.01:0:2500"},
      {"supp", "COLLECTION", R"(,"cash_bank_account_id":"  cb-02 ")", -8000, "TAHSİLAT", "cb-02", 2500,
       "102.01:2500:0 320.01:0:2500"},
      // A credit note: the supplier's claim rises against 659.
      {"supp", "COLLECTION", R"(,"affect_cash":false)", -10500, "TAHSİLAT", nullptr, 0, "659.01:2500:0 320.01:0:2500"},
      {"supp", "COLLECTION", R"(,"bank_account_id":"cb-03")", -13000, "TAHSİLAT", "cb-03", 2500,
       "108.01:2500:0 320.01:0:2500"},
      {"supp", "COLLECTION", R"(,"cash_bank_account_id":"","bank_account_id":"cb-02")", -15500, "TAHSİLAT", "cb-01",
       -2500, "100.01:2500:0 320.01:0:2500"},
      {"cust", "COLLECTION", R"(,"cash_bank_account_id":"cb-02")", 12500, "TAHSİLAT", "cb-02", 5000,
       "102.01:2500:0 120.01:0:2500"},
  };
  for (const auto& c : cases) {
    const auto before = movements();
    auto r = pay(c.account, c.type, 2500, c.extra);
    ASSERT_TRUE(r) << r.error();
    const std::string id = unquote(*r);
    EXPECT_EQ(balance(c.account), c.balance_after) << c.extra;
    EXPECT_EQ(query_text("SELECT doc_type FROM account_transactions WHERE id = '" + id + "'"), c.doc_type);
    // Compared with the count taken before the call, because movements of earlier cases are still
    // in the table.
    EXPECT_EQ(movements(), before + (c.cash_account ? 1 : 0)) << c.extra;
    if (c.cash_account) {
      EXPECT_EQ(cash(c.cash_account), c.cash_after) << c.extra;
      EXPECT_EQ(query_text("SELECT account_id FROM cash_bank_transactions WHERE reference_id = '" + id + "'"),
                c.cash_account);
    }
    // The money's entry in the journal, balanced on the chart.
    EXPECT_EQ(query_text("SELECT COALESCE(group_concat(account_code || ':' || debit || ':' || credit, ' '), '') FROM "
                         "(SELECT l.* FROM journal_entry_lines l JOIN journal_entries e ON e.id = l.entry_id "
                         "WHERE e.reference_id = '" + id + "' ORDER BY l.rowid)"),
              c.journal)
        << c.account << c.type << c.extra;
  }
}

TEST_F(AccountPaymentsTest, FailuresLeaveEverythingAsItWas) {
  struct Case {
    const char* account;
    const char* type;
    const char* extra;
    const char* message;
  };
  // Balance overflow is tested in both directions: 'big' plus 100 and 'small' minus 100. The cash
  // account id is trimmed before it is looked up, so " cb-99 " is reported as cb-99.
  const Case cases[] = {
      {"nobody", "COLLECTION", "", "Kayıt Bulunamadı: Cari hesap bulunamadı: nobody"},
      {"big", "PAYMENT", "", "Doğrulama Hatası: Cari bakiye taşması"},
      {"small", "COLLECTION", "", "Doğrulama Hatası: Cari bakiye taşması"},
      {"cust", "COLLECTION", R"(,"cash_bank_account_id":" cb-99 ")",
       "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-99"},
      // Named but not moved (a debit note leaves the till alone): still refused.
      {"cust", "PAYMENT", R"(,"bank_account_id":"cb-99")",
       "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-99"},
  };
  for (const auto& c : cases) {
    auto r = pay(c.account, c.type, 100, c.extra);
    ASSERT_FALSE(r) << c.account;
    EXPECT_EQ(r.error(), c.message);
  }
  EXPECT_EQ(balance("cust"), 10000);
  EXPECT_EQ(query_int("SELECT count(*) FROM account_transactions"), 0);
  EXPECT_EQ(movements(), 0);
  EXPECT_EQ(query_int("SELECT count(*) FROM journal_entries"), 0);
}

TEST_F(AccountPaymentsTest, CashBalanceMayGoNegativeButNeverOverflows) {
  // An overdraft is allowed: 1000 minus 5000 gives -4000.
  exec("UPDATE cash_bank_accounts SET balance = 1000 WHERE id = 'cb-02'");
  ASSERT_TRUE(pay("supp", "PAYMENT", 5000, R"(,"cash_bank_account_id":"cb-02")"));
  EXPECT_EQ(cash("cb-02"), -4000);
  // Only 807 fits on top of this balance, so collecting 5000 must fail. The customer's own balance
  // could take the change, yet it has to stay at 10000 because both sides are written together or
  // not at all.
  exec("UPDATE cash_bank_accounts SET balance = 9223372036854775000 WHERE id = 'cb-03'");
  auto r = pay("cust", "COLLECTION", 5000, R"(,"cash_bank_account_id":"cb-03")");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Doğrulama Hatası: Kasa/banka bakiye taşması");
  EXPECT_EQ(balance("cust"), 10000);
}

TEST_F(AccountPaymentsTest, MissingDefaultCashBoxIsBroughtBack) {
  // With the default box deleted, a collection that names no account recreates cb-01 under its
  // code and default flag, then books the 300 into it.
  exec("DELETE FROM cash_bank_accounts WHERE id = 'cb-01'");
  ASSERT_TRUE(pay("cust", "COLLECTION", 300));
  EXPECT_EQ(cash("cb-01"), 300);
  EXPECT_EQ(query_text("SELECT code || '|' || is_default FROM cash_bank_accounts WHERE id = 'cb-01'"), "KASA-01|1");
}

}  // namespace
}  // namespace pelvaro
