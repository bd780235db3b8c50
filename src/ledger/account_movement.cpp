/*
 * Posts one debit or credit movement to an account: reads the current balance, works out the new
 * one, stores it and adds a transaction line carrying the same figure. Refusals come back before
 * either write.
 */
#include "ledger/internal/account_movement.hpp"

#include "db/execute.hpp"
#include "db/try.hpp"
#include "platform/value_rules.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::ledger {
namespace {

constexpr std::string_view kBalance = "SELECT current_balance FROM accounts WHERE id = ?1";
constexpr std::string_view kSetBalance = "UPDATE accounts SET current_balance = ?1, updated_at = ?2 WHERE id = ?3";
constexpr std::string_view kInsertLine =
    "INSERT INTO account_transactions (id, account_id, date, doc_type, debit, credit, balance_after, description, "
    "reference_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";

}  // namespace

db::DbResult<std::int64_t> post_account_movement(db::Connection& conn, const AccountMovement& m) {
  const std::int64_t balance =
      TRY(queries::or_not_found(queries::query_row(conn, kBalance, queries::integer_column, m.account_id),
                                queries::unknown_account_text(m.account_id)));
  std::int64_t after = 0;
  // The debit is added before the credit is taken off, and an overflow in either step is refused.
  // A balance of 1000 with a credit of 300 gives 700.
  if (__builtin_add_overflow(balance, m.debit, &after) || __builtin_sub_overflow(after, m.credit, &after))
    return std::unexpected(db::DbError::validation("Cari bakiye taşması"));
  if (auto refused = platform::balance_leaving_bounds(balance, after, "Cari bakiye")) {
    return std::unexpected(db::DbError::validation(std::move(*refused)));
  }
  const std::int64_t written = m.written_at.value_or(m.date);
  // No transaction is started here, so the caller needs one open if the balance and its line are
  // to stand or fall together.
  TRY_VOID(db::execute(conn, kSetBalance, after, written, m.account_id));
  TRY_VOID(db::execute(conn, kInsertLine, m.id, m.account_id, m.date, m.doc_type, m.debit, m.credit, after,
                       m.description, m.reference_id, written));
  return after;
}

}  // namespace pelvaro::ledger
