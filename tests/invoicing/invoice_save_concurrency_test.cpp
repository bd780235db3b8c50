#include <thread>
#include <vector>

#include "invoice_test_support.hpp"

namespace pelvaro {
namespace {

using test::InvoiceFixture;

// Twenty sales invoices of 100.00 TL reach the writer at once against a
// limit of 950.00 TL: exactly nine fit, the other eleven are refused, and
// the balance, its movements and the journal agree with the nine.
TEST_F(InvoiceFixture, ParallelSavesAgainstOneCreditLimit) {
  add_account("acc-l", "Limitli Cari", 95000, 0);
  constexpr int kCalls = 20;
  std::vector<core::Outcome> outcomes(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    threads.emplace_back([this, i, &outcomes] {
      outcomes[i] = call("erp_save_invoice", args(invoice("SALE", "P-" + std::to_string(i), "acc-l",
                                                          nlohmann::json::array({line("p1", 10000)}))));
    });
  }
  for (auto& t : threads) t.join();

  int saved = 0;
  for (const auto& o : outcomes) {
    if (o) {
      ++saved;
    } else {
      EXPECT_EQ(o.error(),
                "Doğrulama Hatası: Cari kredi/risk limiti aşıldı (Limit: 950,00 TL, Oluşacak Bakiye: 1.000,00 TL).");
    }
  }
  EXPECT_EQ(saved, 9);
  EXPECT_EQ(query_int("SELECT current_balance FROM accounts WHERE id = 'acc-l'"), 90000);
  EXPECT_EQ(query_int("SELECT count(*) FROM invoices WHERE account_id = 'acc-l'"), 9);
  EXPECT_EQ(query_int("SELECT count(*) || max(balance_after) FROM account_transactions WHERE account_id = 'acc-l'"),
            990000);
  EXPECT_EQ(query_int("SELECT count(DISTINCT balance_after) FROM account_transactions"), 9);
  EXPECT_EQ(query_int("SELECT count(DISTINCT entry_no) FROM journal_entries"), 9);
  EXPECT_EQ(query_int("SELECT quantity FROM warehouse_stocks WHERE product_id = 'p1'"), -9);
}

}  // namespace
}  // namespace pelvaro
