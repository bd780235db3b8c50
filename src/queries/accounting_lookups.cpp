/*
 * Answers small questions about accounts, one statement each, on the connection the caller passes
 * in, so they see what that connection has written so far. A missing row is treated in three ways:
 * as an empty optional, as false from an EXISTS query, or as an error, and callers choose the
 * lookup by which of these they need.
 */
#include "queries/accounting_lookups.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

[[nodiscard]] db::DbResult<std::optional<CashAccountRow>> default_cash_account(db::Connection& conn, std::string_view account_type) {
  return or_absent(query_row(
      conn,
      "SELECT id, balance FROM cash_bank_accounts WHERE account_type = ?1 "
      "ORDER BY is_default DESC, created_at ASC, id ASC LIMIT 1",
      [](const Row& r) -> db::DbResult<CashAccountRow> { return CashAccountRow{TRY(r.text(0)), TRY(r.integer(1))}; },
      account_type));
}

// EXISTS yields one row whether or not the id is known, so an unknown id is false and an error
// means the query itself failed. Inactive accounts count as existing.
[[nodiscard]] db::DbResult<bool> account_exists(db::Connection& conn, std::string_view account_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM accounts WHERE id = ?1)", boolean_column, account_id);
}

[[nodiscard]] std::string unknown_account_text(std::string_view account_id) {
  return fmt::format("Cari hesap bulunamadı: {}", account_id);
}

[[nodiscard]] db::DbResult<void> require_known_account(db::Connection& conn, std::string_view account_id) {
  // A failed query leaves through TRY with its own error, so not_found is reported only after a
  // real answer of "no".
  if (!TRY(account_exists(conn, account_id)))
    return std::unexpected(db::DbError::not_found(unknown_account_text(account_id)));
  return {};
}

[[nodiscard]] db::DbResult<bool> expense_category_exists(db::Connection& conn, std::string_view category_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM expense_categories WHERE id = ?1)", boolean_column,
                   category_id);
}

[[nodiscard]] db::DbResult<CreditAccountRow> credit_account(db::Connection& conn, std::string_view account_id) {
  return query_row(
      conn, "SELECT current_balance, credit_limit, is_active FROM accounts WHERE id = ?1;",
      [](const Row& r) -> db::DbResult<CreditAccountRow> {
        return CreditAccountRow{TRY(r.integer(0)), TRY(r.integer(1)), TRY(r.integer(2))};
      },
      account_id);
}

// Cards are summed per customer before the filter, so one customer's credit cannot hide another's
// debt: debits 100 and credits 30 give 70, debits 20 and credits 50 give -30, which is dropped,
// and the result is 70. COALESCE turns the NULL of a sum over no rows into 0; otherwise one empty
// side would make the whole addition NULL.
db::DbResult<std::int64_t> customer_receivables(db::Connection& conn) {
  return query_row(conn,
                   "SELECT (SELECT COALESCE(SUM(current_balance), 0) FROM accounts "
                   "WHERE account_type = 'CUSTOMER' AND current_balance > 0) + "
                   "(SELECT COALESCE(SUM(owed), 0) FROM (SELECT SUM(CASE entry_type WHEN 'DEBIT' THEN amount "
                   "WHEN 'CREDIT' THEN -amount ELSE 0 END) AS owed FROM customer_ledger_entries GROUP BY customer_id) "
                   "WHERE owed > 0)",
                   integer_column);
}

}  // namespace pelvaro::queries
