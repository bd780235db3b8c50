#pragma once
// Pooled reads behind the inventory's listing commands.
#include <cstdint>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::queries {

// The active warehouses by code; the flags are true only for exactly 1.
[[nodiscard]] db::DbResult<std::vector<WarehouseRow>> pooled_active_warehouses(const db::DbState& db);
// The stock rows of one warehouse (id used as given) with their warehouse,
// product and unit, by product name; rows missing any of the three are left
// out, active flags are not looked at.
[[nodiscard]] db::DbResult<std::vector<WarehouseStockRow>> pooled_warehouse_stocks(const db::DbState& db,
                                                                            std::string warehouse_id);
// The variant stock store of one variant; an unknown id is "Query returned no rows".
[[nodiscard]] db::DbResult<std::int64_t> pooled_variant_stock(const db::DbState& db, std::string variant_id);

}  // namespace pelvaro::queries
