/*
 * Records a collection from or payment to an account across the ledgers. The account movement
 * comes first; with a money account, a money movement and a journal event follow, and without one
 * only a debit or credit note event does. The posting id is passed to each step, which ties the
 * records together.
 */
#include "ledger/account_payment.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "ledger/internal/event_entry.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/internal/account_movement.hpp"
#include "ledger/internal/money_movement.hpp"
#include "ledger/posting_rules.hpp"
#include "platform/text.hpp"

namespace pelvaro::ledger {

db::DbResult<bool> post_account_payment(db::Connection& conn, const AccountPayment& p) {
  // Checked before the first write, so a false result means that nothing was posted. A missing
  // money account id is allowed and leads to a note instead.
  if (p.money_account_id && !TRY(money_account_type(conn, *p.money_account_id))) return false;
  (void)TRY(post_account_movement(conn, {p.posting_id, p.account_id, p.doc_type,
                                         p.collection ? std::int64_t{0} : p.amount,
                                         p.collection ? p.amount : std::int64_t{0}, p.description, p.posting_id,
                                         p.now}));
  const std::string party_account(party_journal_account(p.account_type));
  // Letter case is ignored; any type other than customer gets the supplier label.
  const bool customer = platform::to_upper(p.account_type) == "CUSTOMER";
  const std::string party_name = fmt::format("{} - {}", customer ? "Alıcılar" : "Satıcılar", p.account_name);
  // Holds what both branches share; each branch adds its own event and description before posting.
  MoneyEvent entry;
  entry.counter_account = party_account;
  entry.counter_name = party_name;
  entry.amount = p.amount;
  entry.reference_id = p.posting_id;
  entry.reference_text = p.account_name;
  entry.date = p.now;
  // A note moves no money, so this branch returns before the money movement.
  if (!p.money_account_id) {
    entry.event = p.collection ? PostingEvent::CreditNote : PostingEvent::DebitNote;
    entry.description = fmt::format("{} - {}", p.collection ? "Alacak Dekontu" : "Borç Dekontu", p.account_name);
    (void)TRY(post_money_event(conn, entry));
    return true;
  }
  // amount >= 1, so its negation cannot overflow.
  (void)TRY(post_money_movement(conn, {*p.money_account_id, p.collection ? "INCOME" : "EXPENSE",
                                       p.collection ? p.amount : -p.amount, p.posting_id, p.description, p.now}));
  entry.event = p.collection ? PostingEvent::Collection : PostingEvent::Payment;
  // Set only here, as a note has no money account to name.
  entry.money_account = TRY(money_account_code(conn, *p.money_account_id));
  entry.description = fmt::format("{} - {}", p.collection ? "Tahsilat" : "Ödeme", p.account_name);
  (void)TRY(post_money_event(conn, entry));
  return true;
}

}  // namespace pelvaro::ledger
