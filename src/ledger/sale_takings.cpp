/*
 * Books the net of a sale either as income on a money account or as a charge on a customer's
 * account. Both paths carry the receipt number as reference, which ties the movement to its sale.
 */
#include "ledger/sale_takings.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "ledger/internal/account_movement.hpp"
#include "ledger/internal/money_movement.hpp"
#include "platform/random_id.hpp"
#include "queries/accounting_lookups.hpp"

namespace pelvaro::ledger {

db::DbResult<void> post_sale_takings(db::Connection& conn, const PaymentMethod& method, const std::string& receipt_no,
                                     std::int64_t net, std::int64_t now) {
  // Two outcomes are kept apart: a failed lookup returns at once through TRY, while a lookup that
  // finds nothing yields an empty value, tested next.
  const auto account = TRY(queries::default_cash_account(conn, method.money_account_type));
  // No account of the type: the money would land nowhere while the journal
  // books it; the sale is refused.
  if (!account) return std::unexpected(db::DbError::validation(missing_money_account_text(method)));
  (void)TRY(post_money_movement(conn, {account->id, "INCOME", net, receipt_no, std::string(method.movement_text), now}));
  return {};
}

// The movement id is random and not derived from the receipt, so a repeated call for one sale is
// not recognised by its id.
db::DbResult<void> post_sale_on_account(db::Connection& conn, const std::string& account_id,
                                        const std::string& receipt_no, std::int64_t net, std::int64_t now) {
  (void)TRY(post_account_movement(conn, {"trans-pos-" + platform::uuid_v4(), account_id, "VERESIYE", net, 0,
                                         fmt::format("Hızlı Satış Fişi - {} (Veresiye)", receipt_no), receipt_no,
                                         now, std::nullopt}));
  return {};
}

}  // namespace pelvaro::ledger
