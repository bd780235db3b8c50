/*
 * Posts what one step of a cheque or note changes, with its journal entry. A step may add a
 * statement line to a current account, and a settlement moves a money account; both then build a
 * MoneyEvent that refers to the document's id. Errors return at once, so after a failed first
 * write no entry is attempted.
 */
#include "ledger/document_steps.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "ledger/internal/event_entry.hpp"
#include "ledger/internal/account_movement.hpp"
#include "ledger/internal/money_movement.hpp"
#include "platform/random_id.hpp"

namespace pelvaro::ledger {

db::DbResult<void> post_document_step(db::Connection& conn, const DocumentStep& step) {
  const std::string text = fmt::format("{}: {}", step.text, step.portfolio_no);
  // Without an account only the entry is written. Otherwise the amount goes to one side and zero
  // to the other: 250 with credit set becomes debit 0, credit 250.
  if (step.account_id) {
    (void)TRY(post_account_movement(conn, {fmt::format("act-{}-{}", step.now, platform::uuid_prefix(8)),
                                           *step.account_id, step.line_type,
                                           step.credit ? std::int64_t{0} : step.amount,
                                           step.credit ? step.amount : std::int64_t{0}, text, step.document_id,
                                           step.now}));
  }
  MoneyEvent entry;
  entry.event = step.event;
  entry.counter_account = step.party_account;
  entry.amount = step.amount;
  entry.reference_id = step.document_id;
  entry.reference_text = step.portfolio_no;
  entry.description = text;
  entry.date = step.now;
  (void)TRY(post_money_event(conn, entry));
  return {};
}

db::DbResult<void> post_document_settlement(db::Connection& conn, const DocumentSettlement& s) {
  (void)TRY(post_money_movement(
      conn, {s.money_account_id, s.trans_type, s.delta, s.document_id, std::string(s.text), s.now}));
  MoneyEvent entry;
  entry.event = s.event;
  entry.money_account = TRY(money_account_code(conn, s.money_account_id));
  // The entry takes amount, not the signed delta the movement used, as its sides come from the
  // event.
  entry.amount = s.amount;
  entry.reference_id = s.document_id;
  entry.reference_text = s.portfolio_no;
  entry.description = fmt::format("{}: {}", s.text, s.portfolio_no);
  entry.date = s.now;
  (void)TRY(post_money_event(conn, entry));
  return {};
}

}  // namespace pelvaro::ledger
