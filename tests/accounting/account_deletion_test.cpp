/*
 * Checks when deleting an account card removes its row, when it only clears the active flag and
 * when it is refused, for one card and for a list. SetUp stores cards in different situations; the
 * tests add the sale, the invoice or the balances they need, run a command and read the outcome
 * through `state`. The last test also compares the dashboard's totals and a dump taken before and
 * after the refused commands.
 */
#include <gtest/gtest.h>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

class AccountDeletionTest : public test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // OR IGNORE lets the retail card exist already. `posted` and `cheque` get the record that
    // refers to them here, while `sold` and `invoiced` get theirs in the tests that need it.
    // `owing` starts with -10, which the dashboard figures below include.
    exec(R"sql(
      INSERT OR IGNORE INTO accounts (id, account_type, code, name, created_at)
        VALUES ('acc-retail-generic', 'CUSTOMER', 'PERAKENDE', 'Perakende Müşteri', 0);
      INSERT INTO accounts (id, account_type, code, name, current_balance, created_at) VALUES
        ('free', 'CUSTOMER', 'F', 'Boş', 0, 0),
        ('posted', 'CUSTOMER', 'P', 'Devirli', 0, 0),
        ('owing', 'SUPPLIER', 'O', 'Borçlu', -10, 0),
        ('cheque', 'CUSTOMER', 'Q', 'Çekli', 0, 0),
        ('invoiced', 'CUSTOMER', 'I', 'Faturalı', 0, 0),
        ('sold', 'CUSTOMER', 'S', 'Satışlı', 0, 0);
      INSERT INTO account_transactions (id, account_id, date, doc_type, balance_after, created_at)
        VALUES ('t1', 'posted', 0, 'DEVİR', 0, 0);
      INSERT INTO cheques_promissory (id, doc_direction, doc_type, portfolio_no, due_date, amount, bank_name,
        account_id, created_at) VALUES ('ch1', 'INCOMING', 'CHEQUE', 'PF-1', 0, 100, 'Banka', 'cheque', 0);
    )sql");
  }
  // "gone", or the card's active flag.
  std::string state(const std::string& id) {
    // Looks for the row first, since a deleted card has no flag to read.
    if (query_int("SELECT count(*) FROM accounts WHERE id = '" + id + "'") == 0) return "gone";
    return std::to_string(query_int("SELECT is_active FROM accounts WHERE id = '" + id + "'"));
  }
};

TEST_F(AccountDeletionTest, DeleteOrDeactivateOneCard) {
  exec("INSERT INTO sales (id, receipt_no, total_gross, total_vat, payment_method, created_at, account_id) "
       "VALUES ('s1', 'R-1', 0, 0, 'VERESIYE', 0, 'sold')");
  struct Case {
    const char* id;
    const char* after;
  };
  // A transaction or a cheque keeps the card, deactivated; a sale does not, so `sold` is removed.
  const Case cases[] = {{"free", "gone"}, {"posted", "0"}, {"cheque", "0"}, {"sold", "gone"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ok("erp_delete_account", std::string(R"({"accountId":")") + c.id + "\"}"), "null") << c.id;
    EXPECT_EQ(state(c.id), c.after) << c.id;
  }
  EXPECT_EQ(query_int("SELECT count(*) FROM account_transactions WHERE account_id = 'posted'"), 1);
  // The sale keeps the id of the card that is gone.
  EXPECT_EQ(query_text("SELECT account_id FROM sales WHERE id = 's1'"), "sold");
  // A deactivated card that is still referenced stays deactivated.
  EXPECT_EQ(ok("erp_delete_account", R"({"accountId":"posted"})"), "null");
  EXPECT_EQ(state("posted"), "0");
  // An id that no card holds, the retail card's with a blank among them.
  EXPECT_EQ(fails("erp_delete_account", R"({"accountId":"nobody"})"), "Kayıt Bulunamadı: Cari hesap bulunamadı: nobody");
  // The id is compared as sent. With its trailing blank it is neither taken for the retail card
  // nor trimmed to match it, so the answer is "not found".
  EXPECT_EQ(fails("erp_delete_account", R"({"accountId":"acc-retail-generic "})"),
            "Kayıt Bulunamadı: Cari hesap bulunamadı: acc-retail-generic ");
  EXPECT_EQ(state("acc-retail-generic"), "1");
}

TEST_F(AccountDeletionTest, RetailCardIsProtected) {
  EXPECT_EQ(fails("erp_delete_account", R"({"accountId":"acc-retail-generic"})"),
            "Doğrulama Hatası: Varsayılan 'Perakende Müşteri' kartı sistem genel satış carisi olduğu için silinemez.");
  // Alone the retail card is refused with an error; in a list it is passed over and not counted.
  EXPECT_EQ(ok("erp_bulk_delete_accounts", R"({"accountIds":["acc-retail-generic"]})"), "0");
  EXPECT_EQ(ok("erp_bulk_delete_accounts", R"({"accountIds":[]})"), "0");
  EXPECT_EQ(state("acc-retail-generic"), "1");
}

TEST_F(AccountDeletionTest, BulkHandlesEveryIdInOneTransaction) {
  // Six ids give 5: only the retail card is left out of the count. The repeated "free" and the
  // unknown "nobody" are counted, so the number is not that of the cards changed, which is three.
  EXPECT_EQ(ok("erp_bulk_delete_accounts",
               R"({"accountIds":["free","acc-retail-generic","free","posted","cheque","nobody"]})"),
            "5");
  EXPECT_EQ(state("free"), "gone");
  EXPECT_EQ(state("posted") + state("cheque"), "00");
  EXPECT_EQ(state("acc-retail-generic"), "1");
}

TEST_F(AccountDeletionTest, InvoicedCardIsDeactivated) {
  exec(R"sql(
    INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total,
      taxable_total, tax_total, net_total, created_at)
      VALUES ('inv1', 'SALE', 'F-1', 'invoiced', 'wh-01', 0, 0, 0, 0, 0, 0);
  )sql");
  EXPECT_EQ(ok("erp_delete_account", R"({"accountId":"invoiced"})"), "null");
  EXPECT_EQ(state("invoiced"), "0");
  // Made active again so that the bulk command has to deactivate it itself.
  exec("UPDATE accounts SET is_active = 1 WHERE id = 'invoiced'");
  EXPECT_EQ(ok("erp_bulk_delete_accounts", R"({"accountIds":["invoiced","free"]})"), "2");
  EXPECT_EQ(state("invoiced") + state("free"), "0gone");
}

// A card that carries a balance is not deleted or deactivated, alone or in a
// list, and what it owes stays in the dashboard's figures; one that an
// earlier build deactivated with its balance is counted too.
TEST_F(AccountDeletionTest, ACardWithABalanceIsRefusedAndItsBalanceStillCounted) {
  exec(R"sql(
    INSERT INTO accounts (id, account_type, code, name, current_balance, is_active, created_at) VALUES
      ('debtor', 'CUSTOMER', 'D', 'Ayşe Yılmaz', 251520, 1, 0),
      ('gone-debtor', 'CUSTOMER', 'G', 'Eski Müşteri', 1000, 0, 0),
      ('gone-supplier', 'SUPPLIER', 'GS', 'Eski Tedarikçi', -500, 0, 0);
  )sql");
  const auto figures = [&] {
    const std::string m = ok("erp_get_dashboard_metrics");
    // Cuts a number out of the JSON text: the value starts after the key, its two quotes and the
    // colon, hence + 3, and ends at the next comma or brace.
    const auto field = [&](const std::string& key) {
      const auto at = m.find("\"" + key + "\":");
      EXPECT_NE(at, std::string::npos) << key << " in " << m;
      return at == std::string::npos ? std::string() : m.substr(at + key.size() + 3, m.find_first_of(",}", at) - at - key.size() - 3);
    };
    return field("total_customer_receivables_kurus") + "|" + field("total_supplier_payables_kurus");
  };
  // Receivables are 251520 + 1000 and payables 10 + 500, so the inactive cards are included, and
  // debts to suppliers are shown as positive.
  EXPECT_EQ(figures(), "252520|510");

  const std::string before = dump();
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  // The error states the balance in lira without its sign: 251520 kuruş reads 2515,20 TL borç and
  // -10 reads 0,10 TL alacak. In the list `free` stands before the card that is refused.
  const Case cases[] = {
      {"erp_delete_account", R"({"accountId":"debtor"})",
       "Doğrulama Hatası: Bakiyesi bulunan cari hesap silinemez: Ayşe Yılmaz (2515,20 TL borç). Önce bakiyeyi "
       "kapatınız."},
      {"erp_delete_account", R"({"accountId":"owing"})",
       "Doğrulama Hatası: Bakiyesi bulunan cari hesap silinemez: Borçlu (0,10 TL alacak). Önce bakiyeyi kapatınız."},
      {"erp_bulk_delete_accounts", R"({"accountIds":["free","debtor"]})",
       "Doğrulama Hatası: Bakiyesi bulunan cari hesap silinemez: Ayşe Yılmaz (2515,20 TL borç). Önce bakiyeyi "
       "kapatınız."},
  };
  for (const auto& c : cases) EXPECT_EQ(fails(c.command, c.args), c.error) << c.args;
  // Equal dumps show that the refused list left `free` in place as well, although that card could
  // have been deleted alone.
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(state("debtor") + state("owing") + state("free"), "111");
  EXPECT_EQ(figures(), "252520|510");
}

}  // namespace
}  // namespace pelvaro
