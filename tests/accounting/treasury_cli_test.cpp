// Expenses, cheques, the journal and the dashboard as a user drives them from
// a shell: pelvaro-cli call, one process per command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_session.hpp"
#include "platform/random_id.hpp"

namespace pelvaro {
namespace {

using json = nlohmann::ordered_json;

// Follows a small set of amounts through one database: a sale and an expense in the till, then a
// cheque collected into the bank. Each command's answer is checked, and the dashboard is read
// before and after the expense is deleted to see that its totals follow. The steps build on each
// other, with the till going from 590 to 440 and back to 590.
class TreasuryCliTest : public test::CliSession {};

TEST_F(TreasuryCliTest, ExpensesChequesJournalAndDashboard) {
  // A cash sale of 590 with 90 VAT: its automatic invoice and SATIS entry.
  const std::int64_t now = platform::unix_now();
  // The total includes VAT: at the rate of 1800, or 18%, 500 net gives 90 and so 590.
  const json sale = {{"id", "S-1"},
                     {"receipt_no", "R-1"},
                     {"total_gross", 590},
                     {"total_vat", 90},
                     {"total_discount", 0},
                     {"payment_method", "CASH"},
                     {"account_id", nullptr},
                     {"items",
                      {{{"id", "R-1-1"},
                        {"variant_id", "v1"},
                        {"barcode", "869v1"},
                        {"item_name", "Tişört"},
                        {"quantity", 1},
                        {"unit_price", 590},
                        {"vat_rate", 1800},
                        {"vat_amount", 90},
                        {"line_total", 590}}}},
                     {"created_at", now}};
  ok("record_sale", json{{"sale", sale}}.dump());

  const json entries = ok("erp_list_journal_entries");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["doc_type"], "SATIS");
  std::vector<std::string> codes;
  for (const auto& l : entries[0]["lines"]) codes.push_back(l["account_code"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"100.01", "391.01", "600.01"}));
  // The lookup goes by invoice id, "INV-" plus the sale's id. The bare sale id finds nothing and
  // gives null, not an error.
  EXPECT_EQ(ok("erp_get_invoice_journal_entry", R"({"invoiceId":"INV-S-1"})"), entries[0]);
  EXPECT_TRUE(ok("erp_get_invoice_journal_entry", R"({"invoiceId":"S-1"})").is_null());

  // An expense, listed, and deleted again.
  const json expense = ok("erp_record_expense",
                          R"({"categoryId":"exp-kargo","cashBankAccountId":"cb-01","amount":150,"receiptNo":"K-7"})");
  ASSERT_TRUE(expense.is_string());
  const json listed = ok("erp_list_expenses", R"({"accountId":"cb-01"})");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], expense);
  EXPECT_EQ(listed[0]["category_name"], "Kargo & Lojistik");
  EXPECT_EQ(listed[0]["receipt_no"], "K-7");
  EXPECT_EQ(cash("cb-01"), 590 - 150);
  EXPECT_EQ(fails("erp_record_expense", R"({"categoryId":"exp-kargo","cashBankAccountId":"cb-01","amount":0})"),
            "Doğrulama Hatası: Masraf tutarı pozitif olmalıdır");

  // A cheque received and collected into the bank.
  const json cheque = ok("erp_create_cheque", R"({"payload":{"doc_direction":"incoming","doc_type":"cheque",)"
                                              R"("portfolio_no":" P-1 ","due_date":1800000000,"amount":5000,)"
                                              R"("bank_name":"Halk"}})");
  // Direction and type were sent in lower case and the number with spaces around it; the list
  // below must show it as P-1.
  ASSERT_TRUE(cheque.is_string());
  EXPECT_EQ(fails("erp_update_cheque_status", json{{"id", cheque}, {"newStatus", "tahsil"}}.dump()),
            "Geçersiz çek/senet durumu: tahsil");
  // The status is accepted in lower case with spaces, and the answer is the cheque's own id.
  EXPECT_EQ(ok("erp_update_cheque_status",
               json{{"id", cheque}, {"newStatus", " collected "}, {"cashBankAccountId", "cb-02"}}.dump()),
            cheque);
  const json cheques = ok("erp_list_cheques");
  ASSERT_EQ(cheques.size(), 1u);
  EXPECT_EQ(cheques[0]["status"], "COLLECTED");
  EXPECT_EQ(cheques[0]["portfolio_no"], "P-1");
  EXPECT_EQ(cash("cb-02"), 5000);

  // The dashboard sees all of it.
  json m = ok("erp_get_dashboard_metrics");
  // Monthly sales are gross, VAT included, and the collected cheque does not count as a sale.
  EXPECT_EQ(m["monthly_sales_kurus"], 590);
  EXPECT_EQ(m["monthly_sales_vat_kurus"], 90);
  EXPECT_EQ(m["monthly_expenses_kurus"], 150);
  // The till's 440 and the bank's 5000 make 5440.
  EXPECT_EQ(m["total_cash_bank_kurus"], 590 - 150 + 5000);
  // Pins the number of fields, so adding or dropping a metric means updating this test.
  EXPECT_EQ(m.size(), 12u);

  EXPECT_TRUE(ok("erp_delete_expense", json{{"expenseId", expense}}.dump()).is_null());
  // Deleting the expense puts its 150 back into the till: 440 + 150 = 590.
  EXPECT_EQ(cash("cb-01"), 590);
  // With no expenses left the answer is an empty array, not null.
  EXPECT_EQ(ok("erp_list_expenses"), json::array());
  m = ok("erp_get_dashboard_metrics");
  EXPECT_EQ(m["monthly_expenses_kurus"], 0);
  EXPECT_EQ(m["total_cash_bank_kurus"], 590 + 5000);
}

}  // namespace
}  // namespace pelvaro
