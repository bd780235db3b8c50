/*
 * Moves a cash or bank account's stored balance by a signed delta and records the move as a row,
 * and finds the journal account for an account's type. The balance is read and checked before
 * either write, and the new value goes both into the account and into the row's balance_after, so
 * the two agree. No transaction is begun here: the update and the insert hold together only inside
 * the caller's.
 */
#include "ledger/internal/money_movement.hpp"

#include <fmt/format.h>

#include <limits>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "platform/value_rules.hpp"
#include "platform/random_id.hpp"
#include "queries/runner.hpp"

namespace pelvaro::ledger {
namespace {

constexpr std::string_view kBalance = "SELECT balance FROM cash_bank_accounts WHERE id = ?1";
constexpr std::string_view kSetBalance = "UPDATE cash_bank_accounts SET balance = ?1 WHERE id = ?2";
constexpr std::string_view kInsertMovement =
    "INSERT INTO cash_bank_transactions (id, account_id, trans_type, amount, balance_after, reference_id, "
    "description, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr std::string_view kType = "SELECT account_type FROM cash_bank_accounts WHERE id = ?1";

}  // namespace

db::DbResult<std::optional<std::int64_t>> post_money_movement(db::Connection& conn, const MoneyMovement& m) {
  const auto balance = TRY(queries::or_absent(queries::query_row(conn, kBalance, queries::integer_column, m.account_id)));
  // An id without a row is not an error at this level: the empty optional tells the caller that
  // nothing was written, and the caller words the refusal.
  if (!balance) return std::optional<std::int64_t>{};
  std::int64_t after = 0;
  // Signed overflow is undefined in C++, so the sum is formed by the checked builtin; on overflow
  // the function returns before any write.
  if (__builtin_add_overflow(*balance, m.delta, &after))
    return std::unexpected(db::DbError::validation("Kasa/banka bakiye taşması"));
  if (auto refused = platform::balance_leaving_bounds(*balance, after, "Kasa/banka bakiyesi")) {
    return std::unexpected(db::DbError::validation(std::move(*refused)));
  }
  TRY_VOID(db::execute(conn, kSetBalance, after, m.account_id));
  // The magnitude of the most negative delta is capped at the largest one.
  const std::int64_t amount = m.delta >= 0                                       ? m.delta
                              : m.delta == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                                    : -m.delta;
  // The row keeps the amount without its sign, so the direction rests on trans_type: a delta of
  // -2500 on a balance of 10000 stores amount 2500 and balance_after 7500.
  TRY_VOID(db::execute(conn, kInsertMovement, fmt::format("cbt-{}-{}", m.created_at, platform::uuid_prefix(8)), m.account_id, m.trans_type, amount, after,
                       m.reference_id, m.description, m.created_at));
  return std::optional<std::int64_t>(after);
}

db::DbResult<std::optional<std::string>> money_account_type(db::Connection& conn, std::string_view account_id) {
  return queries::or_absent(queries::query_row(conn, kType, queries::text_column, account_id));
}

db::DbResult<std::string> money_account_code(db::Connection& conn, std::string_view account_id) {
  const auto type = TRY(money_account_type(conn, account_id));
  // An absent account is looked up as an empty type instead of failing, so a caller that must know
  // whether the account exists asks money_account_type.
  return std::string(money_journal_account(type.value_or(std::string())));
}

}  // namespace pelvaro::ledger
