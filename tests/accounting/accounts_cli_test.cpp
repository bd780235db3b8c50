// The accounts screen as a user drives it from a shell: pelvaro-cli call,
// one process per command, every answer checked against the listings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_session.hpp"
#include "support/inspect_db.hpp"

namespace pelvaro {
namespace {

using json = nlohmann::ordered_json;

// account_names() returns the names in listing order, so the comparisons below check both which
// cards are visible and how they are sorted.
class AccountsCliTest : public test::CliSession {
 protected:
  std::vector<std::string> account_names(const std::string& args = "{}") {
    std::vector<std::string> out;
    for (const auto& a : ok("erp_list_accounts", args)) out.push_back(a["name"].get<std::string>());
    return out;
  }
};

// One long scenario in which each part builds on the balances left by the part before it, so the
// amounts cannot be changed one at a time. In short, the customer goes 500, 300, 350, 375, 0 and
// the supplier -800, -500, -540, 0.
TEST_F(AccountsCliTest, CardsPaymentsDeletionAndTransfers) {
  // Type and name are given with stray spaces and the type in lower case; the listings below show
  // the trimmed name and find the card under CUSTOMER. Without an id in the payload the command
  // makes one and answers with it.
  const std::string ayse = ok("erp_create_account", R"({"payload":{"account_type":" customer ","code":"",)"
                                                    R"("name":"  Ayşe Yılmaz ","credit_limit":0,"initial_balance":500}})");
  const std::string tedarik = ok("erp_create_account", R"({"payload":{"account_type":"supplier","code":"T-1",)"
                                                       R"("name":"Çınar Tekstil","credit_limit":0,"initial_balance":-800}})");
  // A caller may choose the id, which is trimmed. This card gets no opening balance and no
  // postings, so it can later be removed outright.
  const std::string bos = ok("erp_create_account", R"({"payload":{"id":" acc-bos ","account_type":"CUSTOMER",)"
                                                   R"("code":"B-1","name":"Boş Kart","credit_limit":1000}})");
  EXPECT_EQ(bos, "acc-bos");
  EXPECT_EQ(fails("erp_create_account", R"({"payload":{"account_type":"CUSTOMER","code":"X","name":"  ","credit_limit":0}})"),
            "Cari ünvanı / adı boş olamaz");

  // The order is by bytes, so Ç comes after the ASCII letters.
  EXPECT_EQ(account_names(), (std::vector<std::string>{"Ayşe Yılmaz", "Boş Kart", "Çınar Tekstil"}));
  EXPECT_EQ(account_names(R"({"accountType":"SUPPLIER"})"), (std::vector<std::string>{"Çınar Tekstil"}));
  EXPECT_EQ(account_names(R"({"accountType":"CUSTOMER"})"), (std::vector<std::string>{"Ayşe Yılmaz", "Boş Kart"}));

  // The opening postings.
  const json opening = ok("erp_get_account_statement", json{{"accountId", ayse}}.dump());
  // ASSERT guards the index below; a card opened with a balance has exactly one posting at this
  // point.
  ASSERT_EQ(opening.size(), 1u);
  EXPECT_EQ(opening[0]["doc_type"], "DEVİR");
  EXPECT_EQ(opening[0]["debit"], 500);
  EXPECT_EQ(opening[0]["balance_after"], 500);
  EXPECT_EQ(opening[0]["description"], "Açılış Devir Bakiyesi");
  EXPECT_EQ(opening[0]["reference_id"], ayse);
  // The sign of the opening balance picks the side: 500 became a debit, -800 becomes a credit of
  // 800, stored as a positive number.
  EXPECT_EQ(ok("erp_get_account_statement", json{{"accountId", tedarik}}.dump())[0]["credit"], 800);

  // Editing keeps the balance.
  EXPECT_TRUE(ok("erp_update_account", json{{"payload",
                                              {{"id", ayse},
                                               {"account_type", "CUSTOMER"},
                                               {"code", "AY-1"},
                                               {"name", "Ayşe Y."},
                                               {"credit_limit", 2000}}}}
                                           .dump())
                  .is_null());

  // Collections and payments, with and without the cash side.
  const json pay = {{"account_id", ayse}, {"payment_type", "COLLECTION"}, {"amount", 200}};
  ok("erp_record_account_payment", json{{"payload", pay}}.dump());
  // A copy of the collection with two fields changed. No cash account moves, because a customer
  // PAYMENT is a debit note unless affect_cash says otherwise.
  json debit_note = pay;
  debit_note["payment_type"] = "PAYMENT";
  debit_note["amount"] = 50;
  ok("erp_record_account_payment", json{{"payload", debit_note}}.dump());
  ok("erp_record_account_payment",
     json{{"payload", {{"account_id", tedarik}, {"payment_type", "payment"}, {"amount", 300}}}}.dump());
  ok("erp_record_account_payment", json{{"payload",
                                         {{"account_id", tedarik},
                                          {"payment_type", "COLLECTION"},
                                          {"amount", 40},
                                          {"affect_cash", false}}}}
                                       .dump());
  // With affect_cash set, the same kind of payment does take money, here from cb-02, which goes to
  // -25.
  ok("erp_record_account_payment", json{{"payload",
                                         {{"account_id", ayse},
                                          {"payment_type", "PAYMENT"},
                                          {"amount", 25},
                                          {"affect_cash", true},
                                          {"cash_bank_account_id", "cb-02"}}}}
                                       .dump());
  // The collection of 200 and the supplier payment of 300 both went to the default account. The
  // debit note of 50 and the collection of 40 with affect_cash false must not show up here.
  EXPECT_EQ(cash("cb-01"), 200 - 300);
  EXPECT_EQ(cash("cb-02"), -25);

  const json ayse_rows = ok("erp_list_accounts", R"({"accountType":"CUSTOMER"})");
  EXPECT_EQ(ayse_rows[0]["name"], "Ayşe Y.");
  EXPECT_EQ(ayse_rows[0]["code"], "AY-1");
  // Starting from the opening 500 shows that the edit in between left the balance alone. The
  // result is 375.
  EXPECT_EQ(ayse_rows[0]["current_balance"], 500 - 200 + 50 + 25);
  std::vector<std::string> kinds;
  for (const auto& p : ok("erp_get_account_statement", json{{"accountId", ayse}}.dump()))
    kinds.push_back(p["doc_type"]);
  // Both customer payments are debit notes, whether or not they moved cash.
  EXPECT_EQ(kinds, (std::vector<std::string>{"DEVİR", "TAHSİLAT", "BORÇ DEKONTU", "BORÇ DEKONTU"}));
  balances_match_movements();

  // Deleting: a card that carries a balance is refused, alone or in a list;
  // once settled, the empty card goes, the used ones are deactivated and can
  // be brought back; the retail card is protected.
  test::inspect_exec(path_,
                     "INSERT OR IGNORE INTO accounts (id, account_type, code, name, created_at) VALUES "
                     "('acc-retail-generic', 'CUSTOMER', 'PERAKENDE', 'Perakende Müşteri', 0)");
  EXPECT_EQ(fails("erp_delete_account", R"({"accountId":"acc-retail-generic"})"),
            "Doğrulama Hatası: Varsayılan 'Perakende Müşteri' kartı sistem genel satış carisi olduğu için silinemez.");
  // Amounts are kept in hundredths: 375 is printed as 3,75 TL. A positive balance is worded as
  // borç, and the supplier's -540 below as 5,40 TL alacak.
  EXPECT_EQ(fails("erp_delete_account", json{{"accountId", ayse}}.dump()),
            "Doğrulama Hatası: Bakiyesi bulunan cari hesap silinemez: Ayşe Y. (3,75 TL borç). Önce bakiyeyi kapatınız.");
  // The empty acc-bos comes first in the list, yet it must survive: one refused card stops the
  // whole request. The count of four names that follows would be three if deletion went card by
  // card.
  EXPECT_EQ(fails("erp_bulk_delete_accounts", json{{"accountIds", {"acc-bos", tedarik}}}.dump()),
            "Doğrulama Hatası: Bakiyesi bulunan cari hesap silinemez: Çınar Tekstil (5,40 TL alacak). Önce bakiyeyi "
            "kapatınız.");
  EXPECT_EQ(account_names().size(), 4u);
  // These two bring both cards to exactly zero, 375 collected and 540 paid, with affect_cash false
  // so that the cash accounts stay as they are.
  ok("erp_record_account_payment", json{{"payload",
                                         {{"account_id", ayse},
                                          {"payment_type", "COLLECTION"},
                                          {"amount", 375},
                                          {"affect_cash", false}}}}
                                       .dump());
  ok("erp_record_account_payment", json{{"payload",
                                         {{"account_id", tedarik},
                                          {"payment_type", "PAYMENT"},
                                          {"amount", 540},
                                          {"affect_cash", false}}}}
                                       .dump());
  EXPECT_TRUE(ok("erp_delete_account", json{{"accountId", ayse}}.dump()).is_null());
  // The answer is 3 for four ids, although only two cards change here: acc-bos disappears and the
  // supplier is deactivated. It must not be read as the number of cards changed. Unlike a single
  // delete, naming the retail card here does not fail the call; the card simply remains.
  EXPECT_EQ(ok("erp_bulk_delete_accounts",
               json{{"accountIds", {"acc-retail-generic", "acc-bos", tedarik, "nobody"}}}.dump()),
            3);
  EXPECT_EQ(account_names(), (std::vector<std::string>{"Perakende Müşteri"}));
  // Used cards keep their row and their postings, so they still appear when inactive ones are
  // asked for.
  const json everyone = ok("erp_list_accounts", R"({"includeInactive":true})");
  ASSERT_EQ(everyone.size(), 3u);  // acc-bos is gone
  EXPECT_EQ(everyone[0]["name"], "Ayşe Y.");
  EXPECT_EQ(everyone[0]["is_active"], false);
  EXPECT_TRUE(ok("erp_reactivate_account", json{{"accountId", ayse}}.dump()).is_null());
  EXPECT_EQ(account_names(), (std::vector<std::string>{"Ayşe Y.", "Perakende Müşteri"}));

  // A transfer keeps the total of all money accounts.
  std::int64_t before = 0;
  // The total is taken after the earlier payments, so it need not be zero; only its equality with
  // the later total matters.
  for (const auto& c : ok("erp_list_cash_bank_accounts")) before += c["balance"].get<std::int64_t>();
  // cb-03 has not been used so far, which is why it ends at -1000: a transfer may overdraw its
  // source.
  const json ref = ok("erp_execute_virman",
                      R"({"payload":{"from_account_id":"cb-03","to_account_id":"cb-01","amount":1000,"notes":"Z"}})");
  ASSERT_TRUE(ref.is_string());
  // The three refusals stand between the two totals on purpose: had any of them moved money on one
  // side only, the sums would differ. The first two concern the request alone and have no prefix;
  // the missing target account is found by lookup and has one.
  EXPECT_EQ(fails("erp_execute_virman", R"({"payload":{"from_account_id":"cb-01","to_account_id":"cb-01","amount":5}})"),
            "Çıkış ve giriş hesabı aynı olamaz");
  EXPECT_EQ(fails("erp_execute_virman", R"({"payload":{"from_account_id":"cb-01","to_account_id":"cb-02","amount":0}})"),
            "Transfer tutarı pozitif olmalıdır");
  EXPECT_EQ(fails("erp_execute_virman", R"({"payload":{"from_account_id":"cb-01","to_account_id":"yok","amount":5}})"),
            "Doğrulama Hatası: Giriş kasa/banka hesabı bulunamadı");
  std::int64_t after = 0;
  for (const auto& c : ok("erp_list_cash_bank_accounts")) after += c["balance"].get<std::int64_t>();
  EXPECT_EQ(after, before);
  EXPECT_EQ(cash("cb-03"), -1000);
  // One row for the outgoing side and one for the incoming side, both under the reference the
  // command returned.
  EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM cash_bank_transactions WHERE reference_id = '" +
                                         ref.get<std::string>() + "'"),
            2);
  balances_match_movements();
}

}  // namespace
}  // namespace pelvaro
