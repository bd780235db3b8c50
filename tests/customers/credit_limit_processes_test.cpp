// Credit limits when several shells sell on one file at the same moment:
// each limit is checked under the write lock of the transaction that writes
// the sale, so only what fits the limit gets in.
#include <gtest/gtest.h>

#include <latch>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "accounting/cli_session.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"

namespace pelvaro {
namespace {

using json = nlohmann::ordered_json;

// Also the number of calls expect_one_accepted reckons with, so each args list must hold exactly
// this many.
constexpr int kProcesses = 8;

// Every call runs in a process of its own, so the sellers share nothing but the database file at
// path_. The threads only launch processes and wait for them.
class CreditLimitProcessesTest : public test::CliSession {
 protected:
  struct Outcome {
    // Counts exit code 0. Any other code adds a text to refusals, so the two always sum to the
    // number of calls.
    int accepted = 0;
    std::vector<std::string> refusals;  // the texts of the others
  };

  // kProcesses pelvaro-cli processes, let go together, each running one call.
  Outcome all_at_once(const std::string& name, const std::vector<std::string>& args) {
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed and nothing is reallocated under them.
    std::vector<test::ProcessResult> results(args.size());
    // The count must equal the number of threads, or those already waiting would never be
    // released.
    std::latch start(static_cast<std::ptrdiff_t>(args.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < args.size(); ++i) {
      // i is captured by value because the loop goes on changing it; the rest is captured by
      // reference and outlives the threads thanks to the joins below.
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        results[i] = test::run_cli(path_, {"call", name, args[i]}, {{"PELVARO_LOG", "off"}});
      });
    }
    for (auto& t : threads) t.join();
    Outcome o;
    for (const auto& r : results) {
      if (r.exit_code == 0) {
        ++o.accepted;
      } else {
        // Both streams are kept, so the refusal text is found whichever one carries it.
        o.refusals.push_back(r.out + r.err);
      }
    }
    return o;
  }

  // `refusal`: what each refused call's text holds.
  static void expect_one_accepted(const Outcome& o, const std::string& round,
                                  const std::string& refusal = "LIMIT_EXCEEDED: ") {
    EXPECT_EQ(o.accepted, 1) << round;
    EXPECT_EQ(o.refusals.size(), static_cast<std::size_t>(kProcesses - 1)) << round;
    // A process that failed for another reason, such as a locked file, also counts as refused;
    // only this text check tells it apart.
    for (const auto& text : o.refusals) EXPECT_NE(text.find(refusal), std::string::npos) << round << ": " << text;
  }
};

// Eight credit sales of 60,00 TL against a limit of 100,00 TL: one fits.
TEST_F(CreditLimitProcessesTest, EightCreditSalesAtOnceAgainstALimitForOne) {
  for (int round = 0; round < 3; ++round) {
    // A new customer each round starts from balance 0. The limit is 10000 kuruş: one sale of 6000
    // fits, a second would make 12000.
    const json customer =
        ok("create_customer", json{{"customer", {{"name", "Limitli " + std::to_string(round)}, {"credit_limit", 10000}}}}.dump());
    const std::string id = customer["id"];
    std::vector<std::string> args;
    for (int i = 0; i < kProcesses; ++i)
      args.push_back(json{{"customerId", id}, {"amountKurus", 6000}, {"description", "Veresiye " + std::to_string(i)}}.dump());
    expect_one_accepted(all_at_once("record_veresiye_sale", args), "round " + std::to_string(round));
    EXPECT_EQ(ok("get_customer_balance", json{{"customerId", id}}.dump()), 6000);
    // The seven refused sales must leave neither a ledger row nor, below, an outbox event.
    EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM customer_ledger_entries WHERE customer_id = '" + id + "'"), 1);
    EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM outbox_events WHERE aggregate_type = 'CUSTOMER_LEDGER' "
                                       "AND aggregate_id = '" + id + "'"),
              1);
  }
}

// Eight sales invoices of 60,00 TL against a current account's limit of
// 100,00 TL: one fits; its balance, posting, journal entry and stock are the
// only ones written.
TEST_F(CreditLimitProcessesTest, EightInvoicesAtOnceAgainstALimitForOne) {
  // Made once and shared by all rounds, so its stock movements add up for the check after the
  // loop.
  const std::string product = ok("erp_create_product", R"({"payload":{"product_type":"SIMPLE","code":"TS-1",)"
                                                       R"("name":"Tişört","unit_id":"unit-adet","vat_rate":2000,)"
                                                       R"("purchase_price":3000,"sale_price":6000,"min_stock_level":0,"barcodes":[]}})");
  for (int round = 0; round < 3; ++round) {
    const std::string account = ok("erp_create_account", json{{"payload",
                                                                {{"account_type", "CUSTOMER"},
                                                                 {"code", "L-" + std::to_string(round)},
                                                                 {"name", "Limitli Cari " + std::to_string(round)},
                                                                 {"credit_limit", 10000}}}}
                                                              .dump());
    std::vector<std::string> args;
    for (int i = 0; i < kProcesses; ++i) {
      // Unique per round and process, so a repeated invoice number can't be what gets a call
      // refused.
      const std::string no = "F-" + std::to_string(round) + "-" + std::to_string(i);
      args.push_back(json{{"payload",
                           {{"invoice_type", "SALE"},
                            {"invoice_no", no},
                            {"account_id", account},
                            {"warehouse_id", "wh-01"},
                            {"issue_date", 1765000000},
                            {"items", {{{"product_id", product}, {"quantity", 1.0}, {"unit_price", 6000},
                                        {"discount_rate", 0}, {"tax_rate", 2000}}}}}}}
                         .dump());
    }
    // 120,00 TL is the winner's 60,00 plus the refused 60,00: each loser must have seen the
    // committed sale, not the balance from before it.
    expect_one_accepted(all_at_once("erp_save_invoice", args), "round " + std::to_string(round),
                        "Cari kredi/risk limiti aşıldı (Limit: 100,00 TL, Oluşacak Bakiye: 120,00 TL).");
    const std::string where = " WHERE account_id = '" + account + "'";
    EXPECT_EQ(test::inspect_int(path_, "SELECT current_balance FROM accounts WHERE id = '" + account + "'"), 6000);
    EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM invoices" + where), 1);
    EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM account_transactions" + where), 1);
    // Journal entries are found through the id of the invoice they refer to.
    EXPECT_EQ(test::inspect_int(path_, "SELECT count(*) FROM journal_entries WHERE reference_id IN "
                                       "(SELECT id FROM invoices" + where + ")"),
              1);
  }
  // No stock was ever brought in, so three rounds with one accepted invoice of quantity 1 leave
  // -3.
  EXPECT_EQ(test::inspect_int(path_, "SELECT CAST(SUM(quantity) AS INTEGER) FROM warehouse_stocks WHERE product_id = '" +
                                         product + "'"),
            -3);
}

}  // namespace
}  // namespace pelvaro
