// Every kind of money event, one after another on one file, each through
// its command: after each one the books are whole (support/books_check.hpp).
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "sales/sale_support.hpp"
#include "support/books_check.hpp"

namespace pelvaro {
namespace {

using nlohmann::json;

// Helpers that issue one command each, require it to succeed through ok() and, where something is
// created, return its id for later steps. Going through the commands instead of SQL matters,
// because the journal entries under test are written by them.
class BooksWholeTest : public test::SaleFixture {
 protected:
  // Answers are JSON text, so an id arrives in quotes; parsing removes them, and a non-string
  // answer throws and fails the test.
  std::string id_of(const std::string& answer) { return json::parse(answer).get<std::string>(); }
  // opening is signed: positive for a card that owes, negative for one that is owed. The name is
  // derived from the type, so two cards of one type share a name and differ only by id.
  std::string account(const std::string& type, std::int64_t opening) {
    return id_of(ok("erp_create_account",
                    json{{"payload",
                          {{"account_type", type}, {"code", ""}, {"name", type + " kartı"}, {"tax_office", nullptr},
                           {"tax_number", nullptr}, {"phone", nullptr}, {"email", nullptr}, {"address", nullptr},
                           {"credit_limit", 0}, {"initial_balance", opening}}}}
                        .dump()));
  }
  // update() merges extra into the payload and replaces keys already there, so a step can add a
  // cash account or override a default.
  std::string pay(const std::string& account, const char* type, std::int64_t amount, json extra = json::object()) {
    json p = {{"account_id", account}, {"payment_type", type}, {"amount", amount}};
    p.update(extra);
    return id_of(ok("erp_record_account_payment", json{{"payload", p}}.dump()));
  }
  // party is json and not a string so that a cheque without an account can pass nullptr, which is
  // sent as null.
  std::string cheque(const char* direction, const std::string& no, std::int64_t amount, json party) {
    return id_of(ok("erp_create_cheque", json{{"payload",
                                                {{"doc_direction", direction}, {"doc_type", "CHEQUE"},
                                                 {"portfolio_no", no}, {"due_date", 1800000000}, {"amount", amount},
                                                 {"bank_name", "Ziraat"}, {"account_id", party}}}}
                                             .dump()));
  }
  // extra carries what a particular status needs, such as cashBankAccountId for COLLECTED and PAID
  // or endorseeAccountId for ENDORSED.
  void status(const std::string& id, const char* to, json extra = json::object()) {
    json a = {{"id", id}, {"newStatus", to}};
    a.update(extra);
    ok("erp_update_cheque_status", a.dump());
  }
  // The number of braces around the item matters: nlohmann turns a list of string-keyed pairs into
  // an object, and the extra pair around it makes items an array with one object.
  std::string invoice(const char* type, const std::string& no, const std::string& account) {
    return id_of(ok("erp_save_invoice",
                    json{{"payload",
                          {{"invoice_type", type}, {"invoice_no", no}, {"account_id", account},
                           {"warehouse_id", "wh-01"}, {"issue_date", 1735732800}, {"due_date", nullptr},
                           {"notes", nullptr},
                           {"items", {{{"product_id", "sp1"}, {"variant_id", nullptr}, {"quantity", 2},
                                       {"unit_price", 11800}, {"discount_rate", 0}, {"tax_rate", 1800},
                                       {"title_snapshot", nullptr}, {"code_snapshot", nullptr},
                                       {"barcode_snapshot", nullptr}}}}}}}
                        .dump()));
  }
};

TEST_F(BooksWholeTest, EveryMoneyEventKeepsTheBooksWhole) {
  // The fixture's cards carry balances written by hand: the books are
  // checked from here on.
  const test::BooksBaseline start = test::books_baseline(path_);
  // Filled by some steps and read by later ones through the reference captures. They must be
  // declared before the steps and outlive the loop.
  std::string customer, supplier, chq, endorsed, note, expense;
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  // The order is part of the test: a step may use only ids that an earlier one has stored. For
  // instance chq is created, collected into cb-02, put back to PORTFOLIO and then bounced, while
  // expense is recorded and then deleted. A new step belongs after those whose cards or documents
  // it needs.
  const std::vector<Step> steps = {
      {"nakit satış", [&] { ok("record_sale", args(two_line_sale("R-1", "CASH"))); }},
      {"kartlı satış", [&] { ok("record_sale", args(two_line_sale("R-2", "CARD"))); }},
      {"karekod satışı", [&] { ok("record_sale", args(two_line_sale("R-3", "QR"))); }},
      {"veresiye satış", [&] { ok("record_sale", args(amount_sale("R-4", 150, "VERESIYE", "acc-1"))); }},
      {"açılış: banka", [&] {
         // Opening a bank account with money in it is an event of its own, since the 1500000 needs
         // a counterpart in the journal.
         ok("erp_create_cash_bank_account",
            json{{"payload", {{"account_type", "BANK"}, {"name", "Yeni Banka"}, {"initial_balance", 1500000}}}}.dump());
       }},
      {"açılış: müşteri", [&] { customer = account("CUSTOMER", 250000); }},
      {"açılış: tedarikçi", [&] { supplier = account("SUPPLIER", -400000); }},
      {"tahsilat", [&] { pay(customer, "COLLECTION", 50000); }},
      {"tedarikçiye ödeme", [&] { pay(supplier, "PAYMENT", 100000, {{"cash_bank_account_id", "cb-02"}}); }},
      {"borç dekontu", [&] { pay(customer, "PAYMENT", 25000); }},
      {"alacak dekontu", [&] { pay(supplier, "COLLECTION", 7000, {{"affect_cash", false}}); }},
      {"masraf", [&] {
         // The id is kept because the next step deletes this expense, which checks that reversing
         // a money event leaves the books whole too.
         expense = id_of(ok("erp_record_expense",
                            json{{"categoryId", "exp-kira"}, {"cashBankAccountId", "cb-01"}, {"amount", 12000}}.dump()));
       }},
      {"masrafın silinmesi", [&] { ok("erp_delete_expense", json{{"expenseId", expense}}.dump()); }},
      {"alınan çek", [&] { chq = cheque("INCOMING", "Ç-1", 40000, customer); }},
      {"çekin tahsili", [&] { status(chq, "COLLECTED", {{"cashBankAccountId", "cb-02"}}); }},
      {"tahsilin iptali", [&] { status(chq, "PORTFOLIO"); }},
      {"karşılıksız çek", [&] { status(chq, "BOUNCED"); }},
      {"cari olmadan alınan çek", [&] { endorsed = cheque("INCOMING", "Ç-2", 30000, nullptr); }},
      {"tedarikçiye ciro", [&] { status(endorsed, "ENDORSED", {{"endorseeAccountId", supplier}}); }},
      {"verilen senet", [&] { note = cheque("OUTGOING", "S-1", 20000, supplier); }},
      {"senedin ödenmesi", [&] { status(note, "PAID", {{"cashBankAccountId", "cb-02"}}); }},
      {"virman", [&] {
         ok("erp_execute_virman",
            json{{"payload", {{"from_account_id", "cb-02"}, {"to_account_id", "cb-01"}, {"amount", 5000}}}}.dump());
       }},
      {"satış faturası", [&] { invoice("SALE", "F-1", customer); }},
      {"alış faturası", [&] { invoice("PURCHASE", "A-1", supplier); }},
      {"müşteri kartına veresiye", [&] {
         ok("record_veresiye_sale",
            json{{"customerId", "cust-002"}, {"amountKurus", 40000}, {"description", "veresiye"}}.dump());
       }},
      {"müşteri kartından tahsilat", [&] {
         ok("record_customer_payment",
            json{{"customerId", "cust-002"}, {"amountKurus", 15000}, {"description", "tahsilat"}}.dump());
       }},
      {"cari türü değişen kart", [&] {
         // Run last, when the card already has an opening balance, payments, a cheque and an
         // invoice behind it. Changing its type from CUSTOMER to SUPPLIER must carry that balance
         // over without unsettling the books.
         ok("erp_update_account",
            json{{"payload",
                  {{"id", customer}, {"account_type", "SUPPLIER"}, {"code", "X-1"}, {"name", "Dönen"},
                   {"tax_office", nullptr}, {"tax_number", nullptr}, {"phone", nullptr}, {"email", nullptr},
                   {"address", nullptr}, {"credit_limit", 0}}}}
                .dump());
       }},
  };
  // Checking after every step, not once at the end, ties a failure to the event that caused it;
  // two errors that cancel each other out would otherwise go unnoticed.
  for (const Step& s : steps) {
    // Adds the step's name to failure messages raised inside this iteration, including those from
    // the check function.
    SCOPED_TRACE(s.what);
    s.run();
    test::expect_books_kept(path_, start);
  }
  // Each of them posted at least one entry.
  EXPECT_GE(query_int("SELECT count(*) FROM journal_entries"), static_cast<std::int64_t>(steps.size()));
}

// A card's payment with no cash account to take the money is refused whole:
// the card keeps its debt and the books stay as they were; once a cash
// account is back the payment goes through both sides.
TEST_F(BooksWholeTest, ACardPaymentWithoutACashAccountIsRefused) {
  // Gives cust-002 a debt of 40000 for the payment to reduce. This credit sale brings in no cash,
  // which is why cb-01 later holds exactly the payment.
  ok("record_veresiye_sale", json{{"customerId", "cust-002"}, {"amountKurus", 40000}, {"description", "veresiye"}}.dump());
  // The accounts stay in place and only stop being CASH, so a payment that fell back on any money
  // account would still succeed and be noticed.
  exec("UPDATE cash_bank_accounts SET account_type = 'BANK' WHERE account_type = 'CASH'");
  // Four row counts joined into one text, for example 1/1/0/1, so that a single comparison covers
  // the card's ledger, the journal, the cash movements and the outbox. The same query is repeated
  // after the refusal.
  const std::string rows = query_text(
      "SELECT (SELECT count(*) FROM customer_ledger_entries) || '/' || (SELECT count(*) FROM journal_entries) || '/' || "
      "(SELECT count(*) FROM cash_bank_transactions) || '/' || (SELECT count(*) FROM outbox_events)");
  const json payment = {{"customerId", "cust-002"}, {"amountKurus", 15000}, {"description", "tahsilat"}};
  EXPECT_EQ(fails("record_customer_payment", payment.dump()),
            "Doğrulama Hatası: Nakit tahsilatının gireceği nakit kasa hesabı bulunamadı; tahsilat kaydedilmedi.");
  EXPECT_EQ(query_text(
                "SELECT (SELECT count(*) FROM customer_ledger_entries) || '/' || (SELECT count(*) FROM journal_entries) "
                "|| '/' || (SELECT count(*) FROM cash_bank_transactions) || '/' || (SELECT count(*) FROM outbox_events)"),
            rows);

  // (the fixture checks the books before each of its own writes and at the end)
  exec("UPDATE cash_bank_accounts SET account_type = 'CASH' WHERE id = 'cb-01'");
  // The very same request now succeeds, so the earlier refusal came from the absent cash account
  // and left nothing behind that blocks a retry.
  ok("record_customer_payment", payment.dump());
  EXPECT_EQ(query_int("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-01'"), 15000);
  // Debits count as plus and other entries as minus: 40000 - 15000 = 25000. Had the refused
  // attempt been recorded as well, the sum would be 10000.
  EXPECT_EQ(query_int("SELECT SUM(CASE entry_type WHEN 'DEBIT' THEN amount ELSE -amount END) "
                      "FROM customer_ledger_entries WHERE customer_id = 'cust-002'"),
            25000);
}

}  // namespace
}  // namespace pelvaro
