/*
 * Moves an amount between two money accounts and books the matching journal entry. The outgoing
 * movement comes first, then the incoming one, then the entry, and the first failure ends the
 * sequence. Steps already done are left for the caller's transaction to undo.
 */
#include "ledger/transfer_posting.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "ledger/internal/event_entry.hpp"
#include "ledger/internal/money_movement.hpp"
#include "ledger/posting_rules.hpp"

namespace pelvaro::ledger {
namespace {

// The account's movement, or the refusal in words when no account has the id.
[[nodiscard]] db::DbResult<void> move_or_refuse(db::Connection& conn, const MoneyMovement& movement,
                                                std::string_view missing) {
  // TRY returns database failures unchanged; a false result is what becomes the refusal text.
  if (!TRY(post_money_movement(conn, movement))) return std::unexpected(db::DbError::validation(std::string(missing)));
  return {};
}

}  // namespace

db::DbResult<void> post_transfer(db::Connection& conn, const TransferPosting& t) {
  // amount >= 1, so its negation cannot overflow.
  TRY_VOID(move_or_refuse(conn,
                          {t.from_account_id, "TRANSFER_OUT", -t.amount, t.reference,
                           fmt::format("Virman Çıkış: {}", t.notes), t.now},
                          "Çıkış kasa/banka hesabı bulunamadı"));
  TRY_VOID(move_or_refuse(conn,
                          {t.to_account_id, "TRANSFER_IN", t.amount, t.reference, fmt::format("Virman Giriş: {}", t.notes),
                           t.now},
                          "Giriş kasa/banka hesabı bulunamadı"));
  // Both movements have succeeded by now, so both accounts were found. For 250 the accounts move
  // by -250 and +250, and the entry carries the plain 250, its direction given by which account is
  // the money side and which the counter side.
  MoneyEvent entry;
  entry.event = PostingEvent::Transfer;
  entry.money_account = TRY(money_account_code(conn, t.to_account_id));
  entry.counter_account = TRY(money_account_code(conn, t.from_account_id));
  entry.amount = t.amount;
  entry.reference_id = t.reference;
  entry.reference_text = t.notes;
  entry.description = fmt::format("Virman: {}", t.notes);
  entry.date = t.now;
  (void)TRY(post_money_event(conn, entry));
  return {};
}

}  // namespace pelvaro::ledger
