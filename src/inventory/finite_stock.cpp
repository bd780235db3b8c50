/*
 * Refuses stock figures that are not finite, either for one computed value or for a product's
 * total as it stands after a job's writes.
 */
#include "inventory/finite_stock.hpp"

#include <cmath>
#include <string>

#include "queries/inventory_lookups.hpp"
#include "db/try.hpp"

namespace pelvaro::inventory {

[[nodiscard]] db::DbResult<void> require_finite_stock_result(double x) {
  if (!std::isfinite(x)) return std::unexpected(db::DbError::validation(std::string(kStockOutOfRangeText)));
  return {};
}

[[nodiscard]] db::DbResult<void> check_product_stock_total(db::Connection& conn, std::string_view product_id) {
  auto total = TRY(queries::product_stock_total(conn, product_id));
  // No value: the rows summed to NaN (infinities of both signs).
  if (!total) return std::unexpected(db::DbError::validation(std::string(kStockOutOfRangeText)));
  // An infinite total does have a value, so it passes the test above and is refused here.
  return require_finite_stock_result(*total);
}

}  // namespace pelvaro::inventory
