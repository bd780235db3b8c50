/*
 * Forwards each reading command to its pooled query and hands back the result unchanged, errors
 * included. Identifiers are taken by value and moved on, with no trimming or checking here.
 */
#include "inventory/inventory_listings.hpp"

#include "queries/inventory_queries.hpp"

namespace pelvaro::inventory {

db::DbResult<std::vector<WarehouseRow>> list_warehouses(const db::DbState& db) {
  return queries::pooled_active_warehouses(db);
}

db::DbResult<std::vector<WarehouseStockRow>> warehouse_stocks(const db::DbState& db, std::string warehouse_id) {
  return queries::pooled_warehouse_stocks(db, std::move(warehouse_id));
}

db::DbResult<std::int64_t> variant_stock(const db::DbState& db, std::string variant_id) {
  return queries::pooled_variant_stock(db, std::move(variant_id));
}

}  // namespace pelvaro::inventory
