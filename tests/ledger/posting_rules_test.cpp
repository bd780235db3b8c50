/*
 * Runs the ledger's posting code against a database and compares the stored rows with fixed
 * expectations. post_event takes the rule of an event, fills its lines with the accounts and
 * amounts of a PostingInput and stores the entry; write_journal_entry is called directly where
 * only the numbering matters. Both run inside a db::Transaction that is begun first and committed
 * before the result is relied on. Money movements are posted on their own and change an account's
 * balance, and the table of payment methods is checked without a database.
 */
#include "ledger/posting_rules.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include "db/transaction.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/internal/event_entry.hpp"
#include "ledger/internal/journal_writer.hpp"
#include "ledger/internal/money_movement.hpp"
#include "ledger/payment_methods.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro {
namespace {

using ledger::PostingEvent;

class LedgerDb : public test::DbFixture {};

// One event of each kind, posted through the module: every line of the
// stored entry against the accounts and amounts the book calls for.
TEST_F(LedgerDb, EveryEventPostsItsBalancedEntry) {
  struct Case {
    PostingEvent event;
    const char* money;    // the event's money account
    const char* counter;  // its other account
    // In each row net is taxable plus vat, as in 1180 = 1000 + 180. It is also the total expected
    // on both sides of the entry.
    std::int64_t net, taxable, vat;
    const char* doc_type;
    const char* lines;  // "code:debit:credit" in the order written
  };
  // A rule's lines mix accounts given by the case with fixed ones, such as 600.01 for a sale. A
  // line whose amount is zero is not written: the sale of 500 without VAT has two lines, the one
  // of 1180 has three. In the expense of 1200, 770.01 takes the taxable 1000 and 191.01 the VAT of
  // 200, against one credit of 1200.
  const Case cases[] = {
      {PostingEvent::Sale, "100.01", "", 1180, 1000, 180, "SATIS", "100.01:1180:0 600.01:0:1000 391.01:0:180"},
      {PostingEvent::Sale, "120.01", "", 500, 500, 0, "SATIS", "120.01:500:0 600.01:0:500"},
      {PostingEvent::InvoiceSale, "", "120.01", 1180, 1000, 180, "FATURA", "120.01:1180:0 600.01:0:1000 391.01:0:180"},
      {PostingEvent::InvoicePurchase, "", "320.01", 1180, 1000, 180, "FATURA",
       "153.01:1000:0 191.01:180:0 320.01:0:1180"},
      {PostingEvent::GibIssue, "", "120.01", 118, 100, 18, "FATURA", "120.01:118:0 600.01:0:100 391.01:0:18"},
      {PostingEvent::Collection, "100.01", "120.01", 700, 700, 0, "TAHSILAT", "100.01:700:0 120.01:0:700"},
      {PostingEvent::Collection, "102.01", "120.01", 700, 700, 0, "TAHSILAT", "102.01:700:0 120.01:0:700"},
      {PostingEvent::Payment, "102.01", "320.01", 900, 900, 0, "TEDIYE", "320.01:900:0 102.01:0:900"},
      {PostingEvent::Expense, "100.01", "", 250, 250, 0, "TEDIYE", "770.01:250:0 100.01:0:250"},
      {PostingEvent::Expense, "102.01", "", 1200, 1000, 200, "TEDIYE", "770.01:1000:0 191.01:200:0 102.01:0:1200"},
      {PostingEvent::Transfer, "102.01", "100.01", 300, 300, 0, "MAHSUP", "102.01:300:0 100.01:0:300"},
      {PostingEvent::ChequeReceived, "", "120.01", 5000, 5000, 0, "TAHSILAT", "101.01:5000:0 120.01:0:5000"},
      {PostingEvent::ChequeCollected, "102.01", "", 5000, 5000, 0, "TAHSILAT", "102.01:5000:0 101.01:0:5000"},
      {PostingEvent::ChequeUncollected, "102.01", "", 5000, 5000, 0, "MAHSUP", "101.01:5000:0 102.01:0:5000"},
      {PostingEvent::ChequeReturned, "", "120.01", 5000, 5000, 0, "MAHSUP", "120.01:5000:0 101.01:0:5000"},
      {PostingEvent::NoteGiven, "", "320.01", 4000, 4000, 0, "TEDIYE", "320.01:4000:0 103.01:0:4000"},
      {PostingEvent::NotePaid, "102.01", "", 4000, 4000, 0, "TEDIYE", "103.01:4000:0 102.01:0:4000"},
      {PostingEvent::NoteUnpaid, "102.01", "", 4000, 4000, 0, "MAHSUP", "102.01:4000:0 103.01:0:4000"},
      {PostingEvent::NoteReturned, "", "320.01", 4000, 4000, 0, "MAHSUP", "103.01:4000:0 320.01:0:4000"},
      {PostingEvent::OpeningDebit, "", "102.01", 1500, 1500, 0, "ACILIS", "102.01:1500:0 500.01:0:1500"},
      {PostingEvent::OpeningCredit, "", "320.01", 4000, 4000, 0, "ACILIS", "500.01:4000:0 320.01:0:4000"},
      {PostingEvent::DebitNote, "", "120.01", 250, 250, 0, "MAHSUP", "120.01:250:0 649.01:0:250"},
      {PostingEvent::CreditNote, "", "320.01", 250, 250, 0, "MAHSUP", "659.01:250:0 320.01:0:250"},
      {PostingEvent::ChequeEndorsed, "", "320.01", 5000, 5000, 0, "MAHSUP", "320.01:5000:0 101.01:0:5000"},
      {PostingEvent::EndorsementReturned, "", "399.01", 5000, 5000, 0, "MAHSUP", "101.01:5000:0 399.01:0:5000"},
      {PostingEvent::PartyMoved, "120.01", "320.01", 700, 700, 0, "MAHSUP", "320.01:700:0 120.01:0:700"},
  };
  // Indexed by the event's numeric value, so those values must stay below the number of rules. A
  // new event with its rule but without a case here is reported after the loop.
  std::vector<bool> seen(ledger::posting_rules().size(), false);
  auto conn = inspect();
  int n = 0;
  for (const Case& c : cases) {
    seen[static_cast<std::size_t>(c.event)] = true;
    // Each case has its own id, by which the queries below pick out its entry among those already
    // stored.
    const std::string id = fmt::format("jrn-case-{}", n++);
    ledger::PostingInput in;
    in.event = c.event;
    in.money_account = c.money;
    in.counter_account = c.counter;
    in.net = c.net;
    in.taxable = c.taxable;
    in.vat = c.vat;
    in.reference = "R-1";
    // The entry's doc_type is left unset: the stored one, compared below, comes from the event's
    // rule.
    ledger::JournalEntry entry;
    entry.id = id;
    entry.date = 1767225600;
    entry.description = "test";
    auto tx = db::Transaction::begin(conn);
    ASSERT_TRUE(tx);
    auto no = ledger::post_event(conn, in, entry, 1767225600);
    ASSERT_TRUE(no) << no.error().display();
    ASSERT_TRUE(tx->commit());
    // Joins the head of the entry into one text, such as SATIS:1180:1180:1 for the first case. The
    // closing 1 is the is_balanced flag.
    EXPECT_EQ(query_text(fmt::format("SELECT doc_type || ':' || total_debit || ':' || total_credit || ':' || "
                                     "is_balanced FROM journal_entries WHERE id = '{}'",
                                     id)),
              fmt::format("{}:{}:{}:1", c.doc_type, c.net, c.net))
        << id;
    // The inner query sorts by rowid so that the lines are joined in the order they were written,
    // which is part of what is compared.
    EXPECT_EQ(query_text(fmt::format("SELECT group_concat(account_code || ':' || debit || ':' || credit, ' ') "
                                     "FROM (SELECT * FROM journal_entry_lines WHERE entry_id = '{}' ORDER BY rowid)",
                                     id)),
              c.lines)
        << id;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "event " << i << " has no case";
  // Every account a rule names by code is in the chart.
  for (const auto& rule : ledger::posting_rules())
    for (const auto& line : rule.lines)
      if (line.slot == ledger::Slot::Fixed) {
        // An account whose name equals its code counts as absent from the chart.
        EXPECT_NE(ledger::account_name(line.code), line.code) << line.code;
      }
}

// One sequence a year for every entry, starting above the numbers the
// year's stored entries carry; entries of other forms are not counted.
TEST_F(LedgerDb, NumbersRunByTheYearOfTheEntry) {
  // All three rows have the date 0, so the year of a sequence is read from the number's text and
  // not from the date: 00007 makes the next one of 2026 00008. The number YEV-8-a0fdff has no year
  // in that form and must not disturb the count.
  exec("INSERT INTO journal_entries (id, entry_no, date, doc_type, description, total_debit, total_credit, "
       "is_balanced, created_at) VALUES ('a', 'YEV-2026-00007', 0, 'FATURA', 'd', 0, 0, 1, 0), "
       "('b', 'YEV-8-a0fdff', 0, 'SATIS', 'd', 0, 0, 1, 0), ('c', 'YEV-2025-00003', 0, 'FATURA', 'd', 0, 0, 1, 0)");
  auto conn = inspect();
  struct Case {
    std::int64_t date;
    const char* number;
  };
  // The order of the cases matters, as each draw builds on the ones before it. 2026 gives 8 and 9,
  // then 2025 and 2024 are drawn, and 2026 goes on with 10, so the years do not disturb one
  // another. 2024 has no entries and starts at 1. The dates lie a day into the year, which keeps
  // the local zone from changing it.
  const Case cases[] = {
      {1767225600 + 86400, "YEV-2026-00008"}, {1767225600 + 86400, "YEV-2026-00009"},
      {1735776000, "YEV-2025-00004"},         {1704153600, "YEV-2024-00001"},
      {1767225600 + 86400, "YEV-2026-00010"},
  };
  for (const Case& c : cases) {
    // Each entry is committed before the next draw, which has to find its number among the stored
    // ones.
    auto tx = db::Transaction::begin(conn);
    ASSERT_TRUE(tx);
    ledger::JournalEntry entry;
    entry.date = c.date;
    entry.doc_type = "MAHSUP";
    entry.description = "d";
    auto no = ledger::write_journal_entry(conn, entry, 0);
    ASSERT_TRUE(no) << no.error().display();
    ASSERT_TRUE(tx->commit());
    EXPECT_EQ(*no, c.number);
  }
}

// A money movement moves the balance by its sign and records what it left,
// under the one id form; an unknown account moves nothing.
TEST_F(LedgerDb, MoneyMovementMovesTheBalanceOnce) {
  auto conn = inspect();
  // The result has two layers: the outer one holds an error, the inner one is empty when there is
  // no such account. Both are tested before the balance is read through the double dereference.
  auto in = ledger::post_money_movement(conn, {"cb-02", "INCOME", 700, "R-1", "giriş", 5});
  ASSERT_TRUE(in && *in);
  EXPECT_EQ(**in, 700);
  // The amount passed in carries the sign, and 700 - 200 leaves 500. The stored row holds the
  // amount as 200, with EXPENSE telling the direction.
  auto out = ledger::post_money_movement(conn, {"cb-02", "EXPENSE", -200, "R-2", "çıkış", 6});
  ASSERT_TRUE(out && *out);
  EXPECT_EQ(**out, 500);
  // The GLOB yields 1 when the id is cbt-, then 5 or 6 (the last value of each movement above),
  // then eight lowercase hex digits. The random part cannot be compared, so its form is.
  EXPECT_EQ(query_text("SELECT group_concat(trans_type || ':' || amount || ':' || balance_after || ':' || "
                       "(id GLOB 'cbt-[56]-[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]'), ' ') FROM (SELECT * FROM cash_bank_transactions ORDER BY rowid)"),
            "INCOME:700:700:1 EXPENSE:200:500:1");
  // An unknown account is not an error: the call succeeds with an empty inner value.
  auto none = ledger::post_money_movement(conn, {"cb-x", "INCOME", 1, std::nullopt, "x", 7});
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // 500 plus INT64_MAX does not fit in 64 bits. The movement must fail as an error instead of
  // wrapping round, and the balance must still be 500 afterwards.
  auto over = ledger::post_money_movement(conn, {"cb-02", "INCOME", INT64_MAX, std::nullopt, "x", 7});
  ASSERT_FALSE(over);
  EXPECT_EQ(query_int("SELECT balance FROM cash_bank_accounts WHERE id = 'cb-02'"), 500);
}

// The payment methods: where each one's money and journal debit go; any
// other text is none.
TEST(PaymentMethods, TableOfMethods) {
  struct Case {
    const char* text;
    const char* money_type;
    const char* journal;
  };
  // Spaces around the text and lower case are accepted, as in " card ". Several texts may share a
  // target: QR and BANK both lead to 102.01, while CREDIT_CARD and MIXED go where POS does.
  // VERESIYE has no money account and is debited to 120.01.
  const Case cases[] = {
      {"CASH", "CASH", "100.01"},        {" card ", "POS", "108.01"}, {"QR", "BANK", "102.01"},
      {"VERESIYE", "", "120.01"},        {"BANK", "BANK", "102.01"},  {"POS", "POS", "108.01"},
      {"CREDIT_CARD", "POS", "108.01"},  {"MIXED", "POS", "108.01"},
  };
  for (const Case& c : cases) {
    auto m = ledger::find_payment_method(c.text);
    ASSERT_TRUE(m) << c.text;
    EXPECT_EQ(m->money_account_type, c.money_type) << c.text;
    EXPECT_EQ(m->journal_account, c.journal) << c.text;
    // The journal account is reachable by two ways, from the method and from its money account
    // type, and they have to agree. VERESIYE has no such type and is passed over.
    if (!m->money_account_type.empty()) {
      EXPECT_EQ(ledger::money_journal_account(m->money_account_type), m->journal_account) << c.text;
    }
  }
  // Only codes are accepted: a label such as Nakit finds nothing, nor does a text that merely
  // begins with a code.
  for (const char* other : {"BITCOIN", "", "Nakit", "CASH2"}) EXPECT_FALSE(ledger::find_payment_method(other)) << other;
  EXPECT_EQ(ledger::unknown_payment_method_text("BITCOIN"), "Bilinmeyen ödeme yöntemi: BITCOIN");
}

}  // namespace
}  // namespace pelvaro
