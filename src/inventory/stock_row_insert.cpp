/*
 * Adds warehouse stock rows whose variant column is fixed to NULL. The model check and the insert
 * are separate steps: inserting does not run the check, so a caller that may meet a model runs it
 * first. The timed form only supplies an id generator built on the row's own update time.
 */
#include "inventory/stock_row_insert.hpp"

#include <fmt/format.h>

#include "db/fresh_id.hpp"
#include "db/try.hpp"
#include "platform/random_id.hpp"
#include "queries/catalog_lookups.hpp"

namespace pelvaro::inventory {
namespace {

constexpr std::string_view kInsertStockRow =
    "INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) "
    "VALUES (?1, ?2, ?3, NULL, ?4, ?5) ON CONFLICT (id) DO NOTHING";

}  // namespace

db::DbResult<void> require_product_level_stock(db::Connection& conn, std::string_view product_id) {
  if (TRY(queries::product_is_model(conn, product_id))) {
    return std::unexpected(db::DbError::validation(std::string(kModelStockText)));
  }
  return {};
}

std::string timed_stock_row_id(std::int64_t now) { return fmt::format("ws-{}-{}", now, platform::uuid_prefix(8)); }
std::string random_stock_row_id() { return "ws-" + platform::uuid_v4(); }

db::DbResult<std::string> insert_stock_row(db::Connection& conn, const NewStockRow& row,
                                           const std::function<std::string()>& draw_id) {
  return db::insert_with_fresh_id(conn, kInsertStockRow, draw_id, row.warehouse_id, row.product_id, row.quantity,
                                  row.updated_at);
}

db::DbResult<std::string> insert_timed_stock_row(db::Connection& conn, const NewStockRow& row) {
  const std::int64_t now = row.updated_at;
  // With updated_at 1700000000 each draw gives "ws-1700000000-" and eight characters; only that
  // tail differs between draws.
  return insert_stock_row(conn, row, [now] { return timed_stock_row_id(now); });
}

}  // namespace pelvaro::inventory
