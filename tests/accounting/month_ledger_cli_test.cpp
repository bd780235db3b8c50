// A shop's month driven from a shell, one pelvaro-cli process per command,
// and checked by arithmetic of its own: every money account and current
// account against its movements and against the sums the month should give,
// every journal entry balanced, a bounced cheque leaving the bank and the
// till as they were, past-sale invoicing posting what the till posts, and
// refused commands leaving the file byte for byte as it was.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_session.hpp"
#include "platform/clock.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"

namespace pelvaro {
namespace {

using json = nlohmann::ordered_json;

// Runs one long scenario against a single database and keeps a second set of books next to it.
// Each trading command adds to or subtracts from the expected sums held in the test: a map of
// money accounts plus one balance for the supplier and one for the customer. After a group of
// commands those sums are compared with what the program reports, while the fixture's helpers
// query the database file directly. The sections share state and must stay in order, since the
// bounce, the re-invoicing and the last refusals rest on balances left by earlier steps.
class MonthLedgerCliTest : public test::CliSession {
 protected:
  // The sqlite3 shell writes the schema and rows out as SQL text, so two equal dumps mean equal
  // tables and contents, whatever the page layout of the file.
  std::string dump() { return test::run_process({"/usr/bin/sqlite3", path_, ".dump"}).out; }

  // Total and vat are passed separately and neither is derived from the other here, so a caller
  // must keep them consistent: 24000 holds 4000 VAT on 20000 net.
  static json sale(const std::string& id, const std::string& method, std::int64_t total, std::int64_t vat,
                   const json& account, std::int64_t at) {
    return one_line_sale(id, method, "v-gomlek", "Gömlek", "8690000000101", total, 1, 2000, vat, account, at);
  }

  // The lines of a journal entry as "code|name|debit|credit|description",
  // in account-code order.
  std::string entry_lines(const std::string& entry_id) {
    // The inner query sorts before group_concat joins the rows, so the text starts with the lowest
    // account code. Names and descriptions are part of it, so comparing two results checks the
    // wording as well as the amounts.
    return test::inspect_text(path_,
                              "SELECT group_concat(l, ' / ') FROM (SELECT account_code || '|' || account_name || '|' || "
                              "debit || '|' || credit || '|' || description AS l FROM journal_entry_lines "
                              "WHERE entry_id = '" + entry_id + "' ORDER BY account_code)");
  }

  // Every balance against its movements, and every journal entry balanced.
  void ledgers_agree() {
    balances_match_movements();
    // Counts the offending entries and expects none. The header totals are compared with each
    // other and the lines are summed on their own, so an imbalance in either place is caught.
    EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM journal_entries e WHERE e.total_debit != e.total_credit OR "
                                       "(SELECT SUM(debit) FROM journal_entry_lines WHERE entry_id = e.id) != "
                                       "(SELECT SUM(credit) FROM journal_entry_lines WHERE entry_id = e.id)"),
              0);
  }
};

TEST_F(MonthLedgerCliTest, AMonthOfTradeBalancesToTheKurus) {
  // Read once, so the purchase, the four till sales and the refused invoice at the end all carry
  // the same time.
  const std::int64_t now = platform::unix_now();
  // What the month should leave, worked out beside the program.
  std::map<std::string, std::int64_t> money = {{"cb-01", 0}, {"cb-02", 0}, {"cb-03", 0}};

  // The command answers with the new id as a JSON string. Converting it to std::string throws if
  // the answer is of another type, which stops the test here.
  const std::string supplier = ok("erp_create_account", R"({"payload":{"account_type":"SUPPLIER","code":"T-1",)"
                                                        R"("name":"Çınar Tekstil","credit_limit":0}})");
  // The limit of 100000 is wide enough for the 48000 sold on account below, yet low enough for the
  // last refusal to exceed it.
  const std::string customer = ok("erp_create_account", R"({"payload":{"account_type":"CUSTOMER","code":"M-1",)"
                                                        R"("name":"Ayşe Yılmaz","credit_limit":100000}})");
  // This id is used by the purchase and by the refused sales invoice. The till sales carry
  // v-gomlek instead.
  const std::string product = ok("erp_create_product", R"({"payload":{"product_type":"SIMPLE","code":"GM-1",)"
                                                       R"("name":"Gömlek","unit_id":"unit-adet","vat_rate":2000,)"
                                                       R"("purchase_price":10000,"sale_price":24000,"min_stock_level":0,"barcodes":[]}})");
  // A negative supplier balance is what the shop owes, and a positive customer balance is what the
  // customer owes. The supplier should end at -120000 + 50000 = -70000, the customer at 48000 -
  // 20000 = 28000.
  std::int64_t supplier_balance = 0;
  std::int64_t customer_balance = 0;

  // A purchase invoice: 10 shirts at 120,00 TL with VAT.
  const std::string purchase = ok("erp_save_invoice", json{{"payload",
                                                            {{"invoice_type", "PURCHASE"},
                                                             {"invoice_no", "A-1"},
                                                             {"account_id", supplier},
                                                             {"warehouse_id", "wh-01"},
                                                             {"issue_date", now},
                                                             {"items", {{{"product_id", product},
                                                                         {"quantity", 10.0},
                                                                         {"unit_price", 12000},
                                                                         {"discount_rate", 0},
                                                                         {"tax_rate", 2000}}}}}}}
                                                          .dump());
  // Unit prices on the invoice include VAT, so the debt is 10 x 12000 = 120000 with nothing added
  // on top.
  supplier_balance -= 120000;
  {
    // 153.01 the goods, 191.01 the VAT, 320.01 the supplier.
    const std::string lines = test::inspect_text(
        path_, "SELECT group_concat(account_code || ':' || debit || ':' || credit, ' ') FROM (SELECT * FROM "
               "journal_entry_lines WHERE entry_id = 'jrn-" + purchase + "' ORDER BY account_code)");
    // Each group is code:debit:credit. At 20% the gross 120000 splits into 120000 / 1.2 = 100000
    // of goods and 20000 of VAT, and the two debits equal the single credit.
    EXPECT_EQ(lines, "153.01:100000:0 191.01:20000:0 320.01:0:120000");
  }

  // Sales at the till: cash, card, QR and on the customer's account.
  struct LiveSale {
    // The id also names the records made from the sale: its entry is "jrn-" plus the id, its
    // invoice "INV-" plus the id.
    std::string id, method;
    // The total includes the vat, which at 20% is a sixth of it: 36000 holds 6000.
    std::int64_t total, vat;
    std::string money_account;  // empty: on the customer's account
    // The account code expected on the first line of the entry, where the money or the customer's
    // debt is debited.
    std::string debit_code;
  };
  // Each payment method lands in a different place, so a sale posted to the wrong account upsets
  // two expected sums. The loop should leave 24000 in cb-01, 12000 in cb-02, 36000 in cb-03 and
  // 48000 owed by the customer.
  const std::vector<LiveSale> sales = {
      {"S-NAKIT", "CASH", 24000, 4000, "cb-01", "100.01"},
      {"S-KART", "CARD", 36000, 6000, "cb-03", "108.01"},
      {"S-QR", "QR", 12000, 2000, "cb-02", "102.01"},
      {"S-VERESIYE", "VERESIYE", 48000, 8000, "", "120.01"},
  };
  // Keeps the text of each entry as the till posted it, because the entries are deleted later and
  // the ones posted again are compared with these.
  std::map<std::string, std::string> live_lines;
  for (const auto& s : sales) {
    // Only the sale on account names the customer; the others send null. Both branches are wrapped
    // in json because the conditional operator needs a common type.
    ok("record_sale", sale(s.id, s.method, s.total, s.vat, s.money_account.empty() ? json(customer) : json(nullptr), now)
                          .dump());
    // A sale on account brings in no money, so it raises the customer's debt and leaves the money
    // map alone.
    if (s.money_account.empty()) {
      customer_balance += s.total;
    } else {
      money[s.money_account] += s.total;
    }
    live_lines[s.id] = entry_lines("jrn-" + s.id);
    // Codes such as "100.01" are six characters long and the lines are sorted by code, so the
    // first six characters are the lowest code in the entry.
    EXPECT_EQ(live_lines[s.id].substr(0, 6), s.debit_code) << s.id;
  }

  // A collection from the customer into the till, a payment to the supplier
  // out of the bank, an expense out of the till, a transfer from the
  // terminal to the bank.
  ok("erp_record_account_payment",
     json{{"payload", {{"account_id", customer}, {"payment_type", "COLLECTION"}, {"amount", 20000}}}}.dump());
  customer_balance -= 20000;
  // The collection names no money account and is expected in the till: 24000 + 20000 = 44000.
  money["cb-01"] += 20000;
  ok("erp_record_account_payment", json{{"payload",
                                         {{"account_id", supplier},
                                          {"payment_type", "PAYMENT"},
                                          {"amount", 50000},
                                          {"cash_bank_account_id", "cb-02"}}}}
                                       .dump());
  supplier_balance += 50000;
  // The bank holds only 12000 from the QR sale, so this payment takes it to -38000. The command is
  // expected to succeed all the same.
  money["cb-02"] -= 50000;
  ok("erp_record_expense", R"({"categoryId":"exp-kira","cashBankAccountId":"cb-01","amount":7500,"receiptNo":"K-1"})");
  // The till ends the month at 44000 - 7500 = 36500.
  money["cb-01"] -= 7500;
  ok("erp_execute_virman", R"({"payload":{"from_account_id":"cb-03","to_account_id":"cb-02","amount":30000}})");
  money["cb-03"] -= 30000;
  // The transfer only moves money: cb-03 falls from 36000 to 6000 and cb-02 rises from -38000 to
  // -8000, so the sum of the accounts stays the same.
  money["cb-02"] += 30000;

  for (const auto& [id, balance] : money) EXPECT_EQ(cash(id), balance) << id;
  const json listed = ok("erp_list_accounts", R"({"includeInactive":true})");
  // The list may hold other accounts too, so the two of interest are picked out by id and the rest
  // are passed over.
  for (const auto& a : listed) {
    if (a["id"] == supplier) {
      EXPECT_EQ(a["current_balance"], supplier_balance);
    } else if (a["id"] == customer) {
      EXPECT_EQ(a["current_balance"], customer_balance);
    }
  }
  ledgers_agree();

  // A customer's cheque collected into the bank, then bounced: the reversal
  // leaves the bank and the till as they were before the cheque, whatever
  // account the bounce names.
  const std::string cheque = ok("erp_create_cheque", R"({"payload":{"doc_direction":"INCOMING","doc_type":"CHEQUE",)"
                                                     R"("portfolio_no":"C-1","due_date":1800000000,"amount":25000,)"
                                                     R"("bank_name":"Ziraat"}})");
  ok("erp_update_cheque_status", json{{"id", cheque}, {"newStatus", "COLLECTED"}, {"cashBankAccountId", "cb-02"}}.dump());
  // The expected map is deliberately not updated, because the bounce should undo the cheque. Until
  // then the bank stands at -8000 + 25000 = 17000.
  EXPECT_EQ(cash("cb-02"), money["cb-02"] + 25000);
  EXPECT_EQ(cash("cb-01"), money["cb-01"]);
  // Bounces without naming an account, collects again, then bounces naming cb-01. The last step
  // matters most: the money must leave cb-02, where it was collected, and not the till named in
  // the command.
  for (const json& bounce : {json{{"id", cheque}, {"newStatus", "BOUNCED"}},
                             json{{"id", cheque}, {"newStatus", "COLLECTED"}, {"cashBankAccountId", "cb-02"}},
                             json{{"id", cheque}, {"newStatus", "BOUNCED"}, {"cashBankAccountId", "cb-01"}}}) {
    ok("erp_update_cheque_status", bounce.dump());
  }
  for (const auto& [id, balance] : money) EXPECT_EQ(cash(id), balance) << id;
  // A bounce adds an opposite EXPENSE movement and keeps the INCOME row, so two rounds leave four
  // rows. Ordering by rowid shows them as they were written, all on cb-02.
  EXPECT_EQ(test::inspect_text(path_, "SELECT group_concat(account_id || ':' || trans_type, ' ') FROM (SELECT * FROM "
                                      "cash_bank_transactions WHERE reference_id = '" + cheque + "' ORDER BY rowid)"),
            "cb-02:INCOME cb-02:EXPENSE cb-02:INCOME cb-02:EXPENSE");
  ledgers_agree();

  // The same sales invoiced later (their documents lost, as after a failed
  // write at the till): the past-sales road posts them line by line as the
  // till did. Their first entries are deleted here by hand, so the year's
  // numbers keep the gap this leaves.
  skip_books_check();
  // The entry lines go first because they are found through their SATIS headers, which the next
  // statement removes. The sales and their money movements are not touched, so only the documents
  // have to be made again.
  test::inspect_exec(path_,
                     "DELETE FROM journal_entry_lines WHERE entry_id IN (SELECT id FROM journal_entries WHERE doc_type = "
                     "'SATIS'); DELETE FROM journal_entries WHERE doc_type = 'SATIS'; DELETE FROM earchive_invoices; "
                     "DELETE FROM invoice_items WHERE invoice_id GLOB 'INV-S-*'; DELETE FROM invoices WHERE id GLOB "
                     "'INV-S-*';");
  ok("erp_sync_past_sales");
  // One invoice for each of the four till sales, under the same ids as before.
  EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM invoices WHERE id GLOB 'INV-S-*'"), 4);
  // The new entries must reuse the old entry ids and match in codes, names, amounts and
  // descriptions.
  for (const auto& s : sales) EXPECT_EQ(entry_lines("jrn-" + s.id), live_lines[s.id]) << s.id;
  // The money was already received at the till, so making the documents again must not book it
  // twice: cb-01 stays at 36500.
  for (const auto& [id, balance] : money) EXPECT_EQ(cash(id), balance) << id;
  ledgers_agree();

  // Refusals, each in words, none changing a byte.
  const std::string before = dump();
  struct Refusal {
    const char* command;
    // A std::string rather than a pointer, because some rows build their JSON at run time from ids
    // created earlier.
    std::string args;
    std::string message;
  };
  // Several rows depend on the month above. cb-02 and cb-03 cannot be deleted because they have
  // movements, and the final invoice adds 5 x 24000 = 120000 to the 28000 already owed, giving
  // 148000, shown as 1.480,00 TL against the limit of 1.000,00 TL.
  const std::vector<Refusal> refusals = {
      {"erp_update_cheque_status", R"({"id":"chk-yok","newStatus":"BOUNCED"})",
       "Kayıt Bulunamadı: Çek/senet bulunamadı: chk-yok"},
      {"erp_record_account_payment", R"({"payload":{"account_id":"acc-yok","payment_type":"COLLECTION","amount":100}})",
       "Kayıt Bulunamadı: Cari hesap bulunamadı: acc-yok"},
      {"erp_record_account_payment",
       json{{"payload", {{"account_id", customer}, {"payment_type", "COLLECTION"}, {"amount", 100},
                         {"cash_bank_account_id", "cb-99"}}}}
           .dump(),
       "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-99"},
      {"erp_record_account_payment",
       json{{"payload", {{"account_id", supplier}, {"payment_type", "PAYMENT"}, {"amount", 100},
                         {"cash_bank_account_id", "cb-99"}}}}
           .dump(),
       "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-99"},
      {"erp_update_cheque_status",
       json{{"id", cheque}, {"newStatus", "COLLECTED"}, {"cashBankAccountId", "cb-99"}}.dump(),
       "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-99"},
      {"erp_delete_cash_bank_account", R"({"accountId":"cb-03"})",
       "Doğrulama Hatası: Hareket kaydı bulunan kasa/banka hesabı silinemez"},
      {"erp_record_expense", R"({"categoryId":"exp-kira","cashBankAccountId":"cb-99","amount":100})",
       "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-99"},
      {"erp_execute_virman", R"({"payload":{"from_account_id":"cb-99","to_account_id":"cb-01","amount":100}})",
       "Doğrulama Hatası: Çıkış kasa/banka hesabı bulunamadı"},
      {"erp_execute_virman", R"({"payload":{"from_account_id":"cb-01","to_account_id":"cb-99","amount":100}})",
       "Doğrulama Hatası: Giriş kasa/banka hesabı bulunamadı"},
      {"erp_delete_cash_bank_account", R"({"accountId":"cb-02"})",
       "Doğrulama Hatası: Hareket kaydı bulunan kasa/banka hesabı silinemez"},
      {"erp_issue_gib_invoice", R"({"invoiceId":"INV-yok"})", "Kayıt Bulunamadı: Fatura bulunamadı: INV-yok"},
      {"erp_update_account",
       R"({"payload":{"id":"acc-yok","account_type":"CUSTOMER","code":"M-9","name":"Yok","tax_office":null,)"
       R"("tax_number":null,"phone":null,"email":null,"address":null,"credit_limit":0}})",
       "Kayıt Bulunamadı: Cari hesap bulunamadı: acc-yok"},
      {"erp_delete_account", R"({"accountId":"acc-yok"})", "Kayıt Bulunamadı: Cari hesap bulunamadı: acc-yok"},
      {"erp_reactivate_account", R"({"accountId":"acc-yok"})", "Kayıt Bulunamadı: Cari hesap bulunamadı: acc-yok"},
      {"erp_create_cheque",
       R"({"payload":{"doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"C-9","due_date":1800000000,)"
       R"("amount":100,"bank_name":"Ziraat","account_id":"acc-yok"}})",
       "Kayıt Bulunamadı: Cari hesap bulunamadı: acc-yok"},
      {"erp_record_expense", R"({"categoryId":"exp-yok","cashBankAccountId":"cb-01","amount":100})",
       "Kayıt Bulunamadı: Gider kategorisi bulunamadı: exp-yok"},
      {"erp_delete_expense", R"({"expenseId":"EXP-yok"})", "Kayıt Bulunamadı: Gider bulunamadı: EXP-yok"},
      {"erp_delete_cash_bank_account", R"({"accountId":"cb-99"})",
       "Doğrulama Hatası: Seçilen kasa/banka hesabı bulunamadı: cb-99"},
      {"erp_save_invoice",
       json{{"payload",
             {{"invoice_type", "SALE"},
              {"invoice_no", "F-LIMIT"},
              {"account_id", customer},
              {"warehouse_id", "wh-01"},
              {"issue_date", now},
              {"items", {{{"product_id", product}, {"quantity", 5.0}, {"unit_price", 24000}, {"discount_rate", 0},
                          {"tax_rate", 2000}}}}}}}
           .dump(),
       "Doğrulama Hatası: Cari kredi/risk limiti aşıldı (Limit: 1.000,00 TL, Oluşacak Bakiye: 1.480,00 TL)."},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every refusal whose words
  // differ.
  for (const auto& r : refusals) EXPECT_EQ(fails(r.command, r.args), r.message) << r.command << " " << r.args;
  // A single comparison after the loop covers all the refusals together, so a failure here does
  // not tell which command wrote something.
  EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace pelvaro
