/*
 * Posts an expense as a money movement plus a journal entry, and undoes both later. Both carry the
 * expense's id as their reference, which is how the reversal finds them.
 */
#include "ledger/expense_posting.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "ledger/internal/event_entry.hpp"
#include "ledger/internal/money_movement.hpp"
#include "ledger/internal/reversal.hpp"
#include "ledger/posting_rules.hpp"

namespace pelvaro::ledger {

db::DbResult<bool> post_expense(db::Connection& conn, const ExpensePosting& e) {
  // amount >= 1, so its negation cannot overflow.
  if (!TRY(post_money_movement(conn, {e.money_account_id, "EXPENSE", -e.amount, e.expense_id, e.text, e.now})))
    return false;
  // The expense carries no VAT of its own.
  MoneyEvent entry;
  entry.event = PostingEvent::Expense;
  // The movement above has already shown that the account exists, so this reads its kind rather
  // than falling back to cash.
  entry.money_account = TRY(money_account_code(conn, e.money_account_id));
  entry.amount = e.amount;
  entry.reference_id = e.expense_id;
  entry.reference_text = e.reference_text;
  entry.description = e.text;
  entry.date = e.now;
  (void)TRY(post_money_event(conn, entry));
  return true;
}

// Amounts and accounts come from the rows posted under the id, so an expense of 300 gives 300 back
// to the account it left.
db::DbResult<void> reverse_expense(db::Connection& conn, const std::string& expense_id, std::int64_t now) {
  TRY_VOID(reverse_money_movements(conn, expense_id, fmt::format("Masraf İptali: {}", expense_id), now));
  (void)TRY(reverse_journal_entries(conn, expense_id, now));
  return {};
}

}  // namespace pelvaro::ledger
