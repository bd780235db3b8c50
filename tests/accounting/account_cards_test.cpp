/*
 * Drives the commands that create, update and reactivate account cards with JSON payloads, then
 * reads the database to see what was stored. `ok` and `fails` give a command's reply or its error
 * text, and the tests compare either with exact wording. The `create` helper makes a card from a
 * base payload and `col` reads one column back. Several tests first set a timestamp or the active
 * flag by SQL, so that a later change, or its absence, can be seen.
 */
#include <gtest/gtest.h>

#include <regex>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

class AccountCardsTest : public test::CoreFixture {
 protected:
  // `fields` is pasted inside the payload object and so has to begin with a comma. It may repeat a
  // key of the base payload: the tests count on the later one winning, as when "code":"" is
  // followed by "code":"C-1" and C-1 is stored.
  std::string create(const std::string& fields) {
    auto id = ok("erp_create_account", R"({"payload":{"account_type":"customer","code":"","name":"Ayşe",)"
                                       R"("tax_office":null,"tax_number":null,"phone":null,"email":null,)"
                                       R"("address":null,"credit_limit":0)" +
                                           fields + "}}");
    // The reply is a JSON string, so "own-1" arrives with its quotes and they are cut off. A reply
    // shorter than two characters is returned as it is, since size() - 2 would wrap round.
    return id.size() >= 2 ? id.substr(1, id.size() - 2) : id;
  }
  // NULL is shown as "<null>" to tell it from an empty text. Both arguments are pasted into the
  // SQL, so they must not contain quotes.
  std::string col(const std::string& id, const std::string& column) {
    return query_text("SELECT COALESCE(" + column + ", '<null>') FROM accounts WHERE id = '" + id + "'");
  }
};

TEST_F(AccountCardsTest, CommandSideChecks) {
  struct Case {
    const char* name;
    const char* limit;
    const char* message;
  };
  // The second case breaks both rules and expects the message about the name, which fixes the
  // order of the checks.
  const Case cases[] = {
      {"   ", "0", "Cari ünvanı / adı boş olamaz"},
      {"   ", "-1", "Cari ünvanı / adı boş olamaz"},
      {"Ali", "-1", "Kredi limiti negatif olamaz"},
  };
  for (const auto& c : cases) {
    // Opens the payload's brace but leaves it unclosed; the "}}" added below closes the payload
    // and the object around it.
    const std::string body = std::string(R"({"account_type":"","code":"X","name":")") + c.name +
                             R"(","tax_office":null,"tax_number":null,"phone":null,"email":null,"address":null,)"
                             R"("credit_limit":)" + c.limit;
    EXPECT_EQ(fails("erp_create_account", R"({"payload":)" + body + "}}"), c.message);
    // substr(1) drops the opening brace so that the id can go in front of the other fields. The
    // test creates no card "a", so the field checks are expected to answer before any complaint
    // about an unknown id.
    EXPECT_EQ(fails("erp_update_account", R"({"payload":{"id":"a",)" + body.substr(1) + "}}"), c.message);
  }
  EXPECT_EQ(query_int("SELECT count(*) FROM accounts WHERE code = 'X'"), 0);
}

TEST_F(AccountCardsTest, CreateNormalisesAndGeneratesIdsAndCodes) {
  struct Case {
    const char* type;
    const char* stored;
  };
  // The type is trimmed and matched without regard to case; an empty or unknown one becomes
  // CUSTOMER.
  const Case cases[] = {{"  supplier ", "SUPPLIER"}, {"CusTomer", "CUSTOMER"}, {"", "CUSTOMER"}, {"tedarikçi", "CUSTOMER"}};
  for (const auto& c : cases) {
    auto id = ok("erp_create_account", std::string(R"({"payload":{"id":"   ","account_type":")") + c.type +
                                           R"(","code":" ","name":"  Ünvan  ","tax_office":null,"tax_number":null,)"
                                           R"("phone":null,"email":null,"address":null,"credit_limit":0}})");
    // The blank id in the payload counts as none, so one is generated. The pattern includes the
    // quotes because the reply is still JSON here. ASSERT ends the test on a mismatch, as the
    // lines below need a usable id.
    ASSERT_TRUE(std::regex_match(id, std::regex(R"("acc-\d+-[0-9a-f]{8}")"))) << id;
    id = id.substr(1, id.size() - 2);
    EXPECT_EQ(col(id, "account_type"), c.stored);
    EXPECT_EQ(col(id, "name"), "Ünvan");
    // A blank code is replaced too, with upper-case hex digits where the id has lower-case ones.
    EXPECT_TRUE(std::regex_match(col(id, "code"), std::regex(R"(CAR-[1-9]?\d{0,3}-[0-9A-F]{4})"))) << col(id, "code");
    EXPECT_EQ(col(id, "is_active"), "1");
    EXPECT_EQ(col(id, "updated_at"), col(id, "created_at"));
  }
  // A given id is trimmed, while a given code keeps its case. The email sent as "" is stored as
  // empty and the phone sent as null stays NULL, so the two are not merged.
  auto own = create(R"(,"id":"  own-1 ","code":"küçük","email":"")");
  EXPECT_EQ(own, "own-1");
  EXPECT_EQ(col(own, "code"), "küçük");
  EXPECT_EQ(col(own, "email"), "");
  EXPECT_EQ(col(own, "phone"), "<null>");
}

TEST_F(AccountCardsTest, OpeningBalancePostings) {
  struct Case {
    // A JSON fragment with its leading comma, or empty to leave the field out.
    const char* initial;
    const char* type;
    // Rows expected in account_transactions for the new card.
    std::int64_t postings;
    // The posting as "debit|credit|balance_after", in kuruş.
    const char* debit_credit_after;
    const char* entry;  // the opening entry's lines, "code:debit:credit"
  };
  // A positive balance debits the card's ledger account and credits 500.01; a negative one turns
  // the two round. Customers use 120.01 and suppliers 320.01. So -500 for a customer gives 500.01
  // a debit of 500 and 120.01 a credit of 500, and the card ends at -500. An absent balance and a
  // zero one both post nothing.
  const Case cases[] = {
      {"", "customer", 0, "", ""},
      {R"(,"initial_balance":0)", "customer", 0, "", ""},
      {R"(,"initial_balance":500)", "customer", 1, "500|0|500", "120.01:500:0 500.01:0:500"},
      {R"(,"initial_balance":-500)", "customer", 1, "0|500|-500", "500.01:500:0 120.01:0:500"},
      // A supplier's payable is a balance below zero: 500 ← 320.
      {R"(,"initial_balance":-400000)", "supplier", 1, "0|400000|-400000", "500.01:400000:0 320.01:0:400000"},
      {R"(,"initial_balance":300)", "supplier", 1, "300|0|300", "320.01:300:0 500.01:0:300"},
      // The bound itself: a balance of -2^53 kuruş.
      {R"(,"initial_balance":-9007199254740992)", "customer", 1, "0|9007199254740992|-9007199254740992",
       "500.01:9007199254740992:0 120.01:0:9007199254740992"},
  };
  for (const auto& c : cases) {
    auto id = ok("erp_create_account", std::string(R"({"payload":{"account_type":")") + c.type +
                                           R"(","code":"","name":"Ayşe","tax_office":null,"tax_number":null,)"
                                           R"("phone":null,"email":null,"address":null,"credit_limit":0)" +
                                           c.initial + "}}");
    id = id.substr(1, id.size() - 2);
    const std::string where = " FROM account_transactions WHERE account_id = '" + id + "'";
    EXPECT_EQ(query_int("SELECT count(*)" + where), c.postings) << c.initial;
    // The outer COALESCE turns "no journal entry" into an empty text, which is what the cases
    // without a posting expect.
    EXPECT_EQ(query_text("SELECT COALESCE(group_concat(l.account_code || ':' || l.debit || ':' || l.credit, ' '), '') "
                         "FROM journal_entries e JOIN journal_entry_lines l ON l.entry_id = e.id "
                         "WHERE e.reference_id = '" + id + "' AND e.doc_type = 'ACILIS'"),
              c.entry)
        << c.initial;
    // Without a posting there is no row for the queries below to read.
    if (c.postings == 0) continue;
    EXPECT_EQ(query_text("SELECT debit || '|' || credit || '|' || balance_after" + where), c.debit_credit_after);
    EXPECT_EQ(query_text("SELECT doc_type || '|' || description || '|' || reference_id" + where),
              "DEVİR|Açılış Devir Bakiyesi|" + id);
    EXPECT_TRUE(std::regex_match(query_text("SELECT id" + where), std::regex(R"(act-open-\d+-[0-9a-f]{8})")));
    // Takes what follows the last '|', so "0|500|-500" gives "-500": the card's balance must equal
    // the one recorded with its posting.
    EXPECT_EQ(col(id, "current_balance"), std::string(c.debit_credit_after).substr(std::string(c.debit_credit_after).rfind('|') + 1));
  }
  // A balance past the bound of money is refused with the bound; nothing is stored.
  EXPECT_EQ(fails("erp_create_account", R"({"payload":{"account_type":"customer","code":"","name":"Ayşe",)"
                                        R"("tax_office":null,"tax_number":null,"phone":null,"email":null,)"
                                        R"("address":null,"credit_limit":0,"initial_balance":-9223372036854775808}})"),
            "Doğrulama Hatası: Açılış bakiyesi -90.071.992.547.409,92 TL ile 90.071.992.547.409,92 TL arasında "
            "olmalıdır.");
  // Seven is the number of cases above, all of them stored under this name; the refused card would
  // have been the eighth.
  EXPECT_EQ(query_int("SELECT count(*) FROM accounts WHERE name = 'Ayşe'"), 7);
}

TEST_F(AccountCardsTest, CodeClashGetsSuffixAndReviveKeepsBalance) {
  auto first = create(R"(,"id":"a1","code":"C-1","phone":"555","initial_balance":700)");
  // The code is already held by a1, so the new card is not refused but gets a dash and four hex
  // digits after it.
  auto second = create(R"(,"id":"a2","code":"C-1")");
  EXPECT_TRUE(std::regex_match(col(second, "code"), std::regex(R"(C-1-[0-9A-F]{4})"))) << col(second, "code");
  // 5 is a value that a new timestamp would not have, so the check below can tell that reviving
  // keeps the creation time.
  exec("UPDATE accounts SET is_active = 0, created_at = 5 WHERE id = 'a1'");
  // Creating with the id of a deactivated card revives that card. Its own code is no clash, so C-1
  // gets no suffix.
  auto revived = ok("erp_create_account", R"({"payload":{"id":"a1","account_type":"supplier","code":"C-1",)"
                                          R"("name":"Yeni","tax_office":null,"tax_number":null,"phone":null,)"
                                          R"("email":null,"address":null,"credit_limit":9,"initial_balance":100}})");
  EXPECT_EQ(revived, R"("a1")");
  EXPECT_EQ(col(first, "code"), "C-1");
  // The form's fields replace the old ones, and the null phone clears "555".
  EXPECT_EQ(col(first, "account_type") + col(first, "name") + col(first, "phone"), "SUPPLIERYeni<null>");
  // The balance stays 700: the initial_balance of 100 is ignored on a revival, and the single
  // transaction counted below is still the one from the first creation.
  EXPECT_EQ(col(first, "current_balance") + "|" + col(first, "created_at") + "|" + col(first, "is_active"), "700|5|1");
  EXPECT_EQ(query_int("SELECT count(*) FROM account_transactions WHERE account_id = 'a1'"), 1);
}

// Two forms opened on one card: the save of the one that read the card
// before the other saved is refused, and nothing of it is written.
TEST_F(AccountCardsTest, AnEditSavesOnlyOverWhatItRead) {
  create(R"(,"id":"v1","code":"V-1")");
  // Gives the card a known version for the two forms to send.
  exec("UPDATE accounts SET updated_at = 50 WHERE id = 'v1'");
  // `expected` is pasted as a bare number; an empty one leaves expected_updated_at out of the
  // payload.
  const auto edit = [](const std::string& name, const std::string& expected) {
    return R"({"payload":{"id":"v1","account_type":"CUSTOMER","code":"V-1","name":")" + name +
           R"(","tax_office":null,"tax_number":null,"phone":null,"email":null,"address":null,"credit_limit":0)" +
           (expected.empty() ? "" : R"(,"expected_updated_at":)" + expected) + "}}";
  };
  EXPECT_EQ(ok("erp_update_account", edit("Sekme A", "50")), "null");
  EXPECT_EQ(fails("erp_update_account", edit("Sekme B", "50")),
            "Doğrulama Hatası: Bu cari hesap başka bir pencerede değiştirildi; yeniden açın");
  EXPECT_EQ(col("v1", "name"), "Sekme A");
  // Read again it saves, even within the same second as the first save.
  const std::string read = col("v1", "updated_at");
  EXPECT_EQ(ok("erp_update_account", edit("Sekme B", read)), "null");
  // `read` was used up by the save just above. This holds only if each save changes updated_at,
  // even when two fall within one second.
  EXPECT_NE(fails("erp_update_account", edit("Sekme C", read)).find("başka bir pencerede"), std::string::npos);
  EXPECT_EQ(col("v1", "name"), "Sekme B");
  // A form that sends no version saves as before; an unknown id is still said so.
  EXPECT_EQ(ok("erp_update_account", edit("Sekme D", "")), "null");
  // The pattern matches the id alone, since the code is spelled "V-1". The unknown id is reported
  // even though the payload also carries a version.
  EXPECT_EQ(fails("erp_update_account", std::regex_replace(edit("X", "1"), std::regex("v1"), "nope")),
            "Kayıt Bulunamadı: Cari hesap bulunamadı: nope");
}

TEST_F(AccountCardsTest, UpdateAndReactivate) {
  auto id = create(R"(,"id":"u1","code":"U-1","initial_balance":300)");
  create(R"(,"id":"u2","code":"U-2")");
  // Sets a timestamp that the update must visibly replace, and a flag that it must leave alone.
  exec("UPDATE accounts SET is_active = 0, updated_at = 1 WHERE id = 'u1'");
  EXPECT_EQ(ok("erp_update_account", R"({"payload":{"id":"u1","account_type":" Supplier","code":"  ","name":" B ",)"
                                     R"("tax_office":"VD","tax_number":null,"phone":null,"email":null,"address":null,)"
                                     R"("credit_limit":50}})"),
            "null");
  // A blank code is stored as empty on an update, whereas creation generates one.
  EXPECT_EQ(col(id, "account_type") + "|" + col(id, "code") + "|" + col(id, "name") + "|" + col(id, "tax_office"),
            "SUPPLIER||B|VD");
  // Saving a deactivated card does not reactivate it, and its balance of 300 is not touched.
  EXPECT_EQ(col(id, "is_active") + "|" + col(id, "current_balance") + "|" + col(id, "credit_limit"), "0|300|50");
  EXPECT_NE(col(id, "updated_at"), "1");

  auto clash = fails("erp_update_account", R"({"payload":{"id":"u1","account_type":"","code":"U-2","name":"C",)"
                                           R"("tax_office":null,"tax_number":null,"phone":null,"email":null,)"
                                           R"("address":null,"credit_limit":0}})");
  EXPECT_EQ(clash, "Doğrulama Hatası: Bu cari kodu başka bir cari hesapta kayıtlı: U-2");
  // The refused save wrote nothing: the name is still the one from the first update.
  EXPECT_EQ(col(id, "name"), "B");

  // An id that no card holds is said in words and changes nothing.
  const std::int64_t cards = query_int("SELECT count(*) FROM accounts");
  EXPECT_EQ(fails("erp_update_account", R"({"payload":{"id":"nope","account_type":"","code":"Z","name":"C",)"
                                        R"("tax_office":null,"tax_number":null,"phone":null,"email":null,)"
                                        R"("address":null,"credit_limit":0}})"),
            "Kayıt Bulunamadı: Cari hesap bulunamadı: nope");
  EXPECT_EQ(fails("erp_reactivate_account", R"({"accountId":"nope"})"), "Kayıt Bulunamadı: Cari hesap bulunamadı: nope");
  EXPECT_EQ(query_int("SELECT count(*) FROM accounts"), cards);
  EXPECT_EQ(ok("erp_reactivate_account", R"({"accountId":"u1"})"), "null");
  EXPECT_EQ(col(id, "is_active"), "1");
}

}  // namespace
}  // namespace pelvaro
