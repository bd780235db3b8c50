/*
 * Drives the cash and bank account commands against the fixture's database and checks both the
 * answers and the rows left behind. The command tests send JSON through call and then read the
 * tables back with SQL, so a refusal that still stored something would show. They lean on three
 * accounts that exist from the start with zero balances: cb-01, the default till with code
 * KASA-01, cb-02 for the bank and cb-03 for the POS. The last test skips the commands and calls
 * the lookup functions directly inside a write.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "accounting/cash_bank_accounts.hpp"
#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

class CashBankAccountsTest : public test::CoreFixture {
 protected:
  // `fields` is the inside of the payload object without its braces; the two braces added at the
  // end close the payload and then the arguments.
  core::Outcome create(const std::string& fields) {
    return call("erp_create_cash_bank_account", R"({"payload":{)" + fields + "}}");
  }
};

TEST_F(CashBankAccountsTest, CreateNormalisesTypeCodeAndCurrency) {
  struct Case {
    const char* fields;
    const char* pattern;  // the answer
  };
  // The cases separate trimming from upper-casing: " bank " becomes BANK, while " eur" keeps its
  // space and becomes " EUR". An empty type or "kasa" ends as CASH, a missing or blank code gets a
  // generated one, and a missing currency gives TRY where an empty one stays empty.
  const Case cases[] = {
      {R"("account_type":" bank ","name":"  Ziraat  ")",
       R"(\{"id":"cb-\d+-[0-9a-f]{6}","account_type":"BANK","code":"BNK-\d\d","name":"Ziraat","currency":"TRY","balance":0,"is_default":false\})"},
      {R"("account_type":"kasa","name":"K","code":" kasa-9 ","currency":"usd")",
       R"(\{"id":"cb-[^"]+","account_type":"CASH","code":"KASA-9","name":"K","currency":"USD","balance":0,"is_default":false\})"},
      {R"("account_type":"","name":"K2","code":"  ","currency":" eur")",
       R"(\{"id":"cb-[^"]+","account_type":"CASH","code":"KASA-\d\d","name":"K2","currency":" EUR".*)"},
      {R"("account_type":"pos","name":"P","code":"P-X","currency":"")",
       R"(\{"id":"cb-[^"]+","account_type":"POS","code":"P-X","name":"P","currency":"",.*)"},
  };
  for (const auto& c : cases) {
    auto r = create(c.fields);
    ASSERT_TRUE(r) << c.fields << " " << r.error();
    // regex_match has to cover the whole answer, so the first two patterns also pin the key order
    // and fail on an added key; the last two end in .* and leave the tail open.
    EXPECT_TRUE(std::regex_match(*r, std::regex(c.pattern))) << *r;
  }
  // None of the cases sends an opening balance, so no opening movement may appear.
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_transactions"), 0);
  // The three results fit 10 plus the number modulo 90, which stays within 10 to 99: 7 gives 17,
  // 87 + 90 * 1000 leaves 87 and gives 97, and 0 gives 10.
  EXPECT_EQ(accounting::generated_cash_bank_code("CASH", 7), "KASA-17");
  EXPECT_EQ(accounting::generated_cash_bank_code("POS", 87 + 90 * 1000), "POS-97");
  EXPECT_EQ(accounting::generated_cash_bank_code("BANK", 0), "BNK-10");
}

// Accounts opened without a code within the same second (or 90 seconds
// apart) each get one of their own, past the two figures when those run out.
TEST_F(CashBankAccountsTest, AccountsWithoutACodeEachGetAFreeOne) {
  std::set<std::string> codes;
  // 92 rounds are two more than the two-figure range holds, so the run must go past it wherever
  // the generated codes start.
  for (int i = 0; i < 92; ++i) {
    auto r = create(R"("account_type":"CASH","name":"Şube )" + std::to_string(i) + R"(")");
    ASSERT_TRUE(r) << i << " " << r.error();
    // The code is looked up by the account's unique name; a code handed out twice would leave the
    // set smaller than the number of rounds.
    codes.insert(query_text("SELECT code FROM cash_bank_accounts WHERE name = 'Şube " + std::to_string(i) + "'"));
  }
  EXPECT_EQ(codes.size(), 92u);
  // KASA-01 (the default account) is outside the generated range: 90 two-figure
  // codes, then KASA-100 and KASA-101.
  EXPECT_TRUE(codes.contains("KASA-100"));
  EXPECT_TRUE(codes.contains("KASA-101"));
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_accounts WHERE account_type = 'CASH'"), 93);
}

TEST_F(CashBankAccountsTest, CreateFailuresStoreNothing) {
  auto blank = create(R"("account_type":"CASH","name":"   ")");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Doğrulama Hatası: Hesap adı boş olamaz");
  // The lower-case code still clashes with KASA-01, so it is normalised before the comparison. The
  // opening balance of 50 means a half-done create would leave a movement for the last count to
  // find.
  auto clash = create(R"("account_type":"CASH","name":"X","code":"kasa-01","initial_balance":50)");
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), "Doğrulama Hatası: Bu hesap kodu başka bir kasa/banka hesabında kayıtlı: KASA-01");
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_accounts"), 3);
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_transactions"), 0);
}

TEST_F(CashBankAccountsTest, OpeningBalanceMovement) {
  struct Case {
    const char* type;
    const char* balance;
    const char* movement;
    const char* entry;  // the opening entry against 500
  };
  // The sign picks the direction and the amount is stored without it: -5000 becomes an EXPENSE of
  // 5000 with balance_after -5000, and the entry debits 500.01 and credits the bank. Entries read
  // as code:debit:credit. The last case sits exactly on the lower bound, -2^53, and must still be
  // accepted.
  const Case cases[] = {
      {"BANK", "-5000", "EXPENSE|5000|-5000|Açılış Devir Bakiyesi|<null>", "500.01:5000:0 102.01:0:5000"},
      {"BANK", "1500000", "INCOME|1500000|1500000|Açılış Devir Bakiyesi|<null>", "102.01:1500000:0 500.01:0:1500000"},
      {"CASH", "12500", "INCOME|12500|12500|Açılış Devir Bakiyesi|<null>", "100.01:12500:0 500.01:0:12500"},
      {"POS", "700", "INCOME|700|700|Açılış Devir Bakiyesi|<null>", "108.01:700:0 500.01:0:700"},
      {"BANK", "-9007199254740992", "EXPENSE|9007199254740992|-9007199254740992|Açılış Devir Bakiyesi|<null>",
       "500.01:9007199254740992:0 102.01:0:9007199254740992"},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto r = create(std::string(R"("account_type":")") + c.type + R"(","name":"B","code":"B-)" + std::to_string(++n) +
                    R"(","initial_balance":)" + c.balance);
    ASSERT_TRUE(r) << r.error();
    EXPECT_NE(r->find(std::string(R"("balance":)") + c.balance), std::string::npos) << *r;
    // A scalar subquery rather than an id, so both queries below can embed it without parsing the
    // answer.
    const std::string account = "(SELECT id FROM cash_bank_accounts WHERE code = 'B-" + std::to_string(n) + "')";
    // COALESCE is needed because joining a NULL with || would turn the whole text into NULL.
    EXPECT_EQ(query_text("SELECT t.trans_type || '|' || t.amount || '|' || t.balance_after || '|' || t.description || "
                         "'|' || COALESCE(t.reference_id, '<null>') FROM cash_bank_transactions t WHERE t.account_id = " +
                         account),
              c.movement);
    // The opening movement must carry the same timestamp as the account itself.
    EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_transactions t JOIN cash_bank_accounts a ON a.id = "
                        "t.account_id WHERE a.code = 'B-" + std::to_string(n) + "' AND t.created_at = a.created_at"),
              1);
    // The journal entry points at the account through its reference_id, whereas the movement's own
    // reference_id stays NULL.
    EXPECT_EQ(query_text("SELECT e.doc_type || ' ' || group_concat(l.account_code || ':' || l.debit || ':' || l.credit, ' ') "
                         "FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = e.id WHERE e.reference_id = " +
                         account + " GROUP BY e.id"),
              std::string("ACILIS ") + c.entry);
  }
  // A balance past the bound of money is refused with the bound; nothing is stored.
  auto r = create(R"("account_type":"BANK","name":"B","code":"B-9","initial_balance":-9223372036854775808)");
  ASSERT_FALSE(r);
  // The bound is 2^53 kuruş, printed in lira: 9007199254740992 / 100.
  EXPECT_EQ(r.error(), "Doğrulama Hatası: Açılış bakiyesi -90.071.992.547.409,92 TL ile 90.071.992.547.409,92 TL "
                       "arasında olmalıdır.");
  EXPECT_EQ(query_int("SELECT count(*) FROM cash_bank_accounts WHERE code = 'B-9'"), 0);
}

TEST_F(CashBankAccountsTest, Delete) {
  // Gives each account its own reason to stay or go: cb-02 has a movement, cb-03 an expense and
  // cb-04 nothing. cb-01 has a movement too, yet the default-account message is expected for it,
  // so that check comes before the one for movements.
  exec(R"sql(
    INSERT INTO cash_bank_transactions (id, account_id, trans_type, amount, balance_after, created_at) VALUES
      ('m1', 'cb-02', 'TRANSFER_OUT', 70, -70, 0), ('m2', 'cb-01', 'TRANSFER_IN', 70, 70, 0);
    UPDATE cash_bank_accounts SET balance = -70 WHERE id = 'cb-02';
    INSERT INTO expenses (id, category_id, cash_bank_account_id, amount, expense_date, created_at)
      VALUES ('e1', 'exp-kira', 'cb-03', 10, 0, 0);
    INSERT INTO cash_bank_accounts (id, account_type, code, name, balance, created_at)
      VALUES ('cb-04', 'BANK', 'BNK-04', 'Boş Banka', 0, 0);
  )sql");
  struct Case {
    const char* id;
    const char* answer;  // JSON, or the error text
    bool succeeds;
  };
  // The order matters: cb-04 is deleted once and then asked for again. The id is not trimmed, so "
  // cb-03" is unknown and the message shows its space.
  const Case cases[] = {
      {"cb-01", "Doğrulama Hatası: Varsayılan kasa/banka hesabı silinemez", false},
      {"cb-03", "Doğrulama Hatası: Masraf kaydı bulunan kasa/banka hesabı silinemez", false},
      // Its movements are its history: the account stays with them.
      {"cb-02", "Doğrulama Hatası: Hareket kaydı bulunan kasa/banka hesabı silinemez", false},
      {"cb-04", "true", true},
      // Gone already, or never there: said in words.
      {"cb-04", "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-04", false},
      {" cb-03", "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı:  cb-03", false},
  };
  for (const auto& c : cases) {
    auto r = call("erp_delete_cash_bank_account", std::string(R"({"accountId":")") + c.id + "\"}");
    ASSERT_EQ(static_cast<bool>(r), c.succeeds) << c.id;
    EXPECT_EQ(r ? *r : r.error(), c.answer) << c.id;
  }
  EXPECT_EQ(query_text("SELECT group_concat(id) FROM (SELECT id FROM cash_bank_transactions ORDER BY id)"), "m1,m2");
  EXPECT_EQ(query_text("SELECT group_concat(id) FROM (SELECT id FROM cash_bank_accounts ORDER BY id)"),
            "cb-01,cb-02,cb-03");
  EXPECT_EQ(query_int("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-02'"), -70);
}

// The last account of a kind a till method needs stays: its sales would
// have nowhere to go. A second one of the kind may go.
TEST_F(CashBankAccountsTest, TheLastAccountATillMethodNeedsStays) {
  // The default flag is cleared first, since otherwise cb-01 would be refused for being the
  // default and the last-of-its-kind check would not be reached.
  exec("UPDATE cash_bank_accounts SET is_default = 0; INSERT INTO cash_bank_accounts (id, account_type, code, name, "
       "balance, created_at) VALUES ('cb-05', 'POS', 'POS-05', 'İkinci POS', 0, 0)");
  struct Case {
    const char* id;
    const char* answer;
  };
  // cb-05 must go first: while it exists, cb-03 is not the last POS account.
  const Case cases[] = {
      {"cb-05", "true"},
      {"cb-03", "Doğrulama Hatası: Kredi Kartı ödemelerinin gireceği son POS hesabı silinemez"},
      {"cb-02", "Doğrulama Hatası: Karekod / FAST ödemelerinin gireceği son banka hesabı silinemez"},
      {"cb-01", "Doğrulama Hatası: Nakit ödemelerinin gireceği son nakit kasa hesabı silinemez"},
  };
  for (const auto& c : cases) {
    auto r = call("erp_delete_cash_bank_account", std::string(R"({"accountId":")") + c.id + "\"}");
    EXPECT_EQ(r ? *r : r.error(), c.answer) << c.id;
  }
  EXPECT_EQ(query_text("SELECT group_concat(id) FROM (SELECT id FROM cash_bank_accounts ORDER BY id)"),
            "cb-01,cb-02,cb-03");
}

TEST_F(CashBankAccountsTest, LookupsOnTheWriterConnection) {
  auto answers = db().write([](db::Connection& c) -> db::DbResult<std::string> {
    auto exists = accounting::cash_bank_account_exists(c, "cb-02");
    auto missing = accounting::cash_bank_account_exists(c, "nope");
    auto balance = accounting::cash_bank_account_balance(c, "cb-01");
    auto none = accounting::cash_bank_account_balance(c, "nope");
    // The text packs the results in order: 1 for the account that exists, 0 for the unknown one,
    // then the balance 0, giving "100". An unknown id is a plain false for the existence check but
    // an error for the balance.
    return std::string(*exists ? "1" : "0") + (*missing ? "1" : "0") + std::to_string(*balance) + "|" +
           (none ? "?" : none.error().message);
  });
  ASSERT_TRUE(answers) << answers.error().display();
  EXPECT_EQ(*answers, "100|Query returned no rows");
}

}  // namespace
}  // namespace pelvaro
