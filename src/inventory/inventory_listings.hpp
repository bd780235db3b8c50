#pragma once
// The inventory's reading commands: active warehouses, the stock rows of one
// warehouse and the stock of one variant. Identifiers are used as given.
#include <cstdint>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::inventory {

// erp_list_warehouses
[[nodiscard]] db::DbResult<std::vector<WarehouseRow>> list_warehouses(const db::DbState& db);
// erp_get_warehouse_stocks
[[nodiscard]] db::DbResult<std::vector<WarehouseStockRow>> warehouse_stocks(const db::DbState& db, std::string warehouse_id);
// get_variant_stock
[[nodiscard]] db::DbResult<std::int64_t> variant_stock(const db::DbState& db, std::string variant_id);

}  // namespace pelvaro::inventory
