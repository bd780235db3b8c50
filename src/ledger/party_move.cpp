/*
 * Posts the journal entry that carries a current account's balance from its old party account to
 * its new one, and returns without posting when there is nothing to move. The sign of the balance
 * decides which of the two is debited.
 */
#include "ledger/party_move.hpp"

#include <fmt/format.h>

#include <limits>

#include "db/try.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/internal/event_entry.hpp"

namespace pelvaro::ledger {

db::DbResult<void> post_party_move(db::Connection& conn, const PartyMove& m) {
  if (m.balance == 0) return {};
  const std::string from(party_journal_account(m.old_type));
  const std::string to(party_journal_account(m.new_type));
  if (from == to) return {};
  if (m.balance == std::numeric_limits<std::int64_t>::min())
    return std::unexpected(db::DbError::validation("Cari bakiye taşması"));
  // A balance below zero moves the other way.
  const bool owed = m.balance > 0;
  // The PartyMoved rule debits the counter account and credits the money account, so the slots are
  // filled by side. Going from 120 to 320, a balance of 300 credits 120 and debits 320; a balance
  // of -300 credits 320 and debits 120, again with amount 300.
  MoneyEvent e;
  e.event = PostingEvent::PartyMoved;
  e.money_account = owed ? from : to;
  e.counter_account = owed ? to : from;
  e.amount = owed ? m.balance : -m.balance;
  e.reference_id = m.account_id;
  e.reference_text = m.account_name;
  e.description = fmt::format("Cari Tür Değişikliği: {}", m.account_name);
  e.date = m.now;
  (void)TRY(post_money_event(conn, e));
  return {};
}

}  // namespace pelvaro::ledger
