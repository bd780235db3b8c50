#pragma once
// Reads behind the inventory's listing commands and the local API's
// warehouse routes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"
#include "queries/row.hpp"

namespace pelvaro::queries {

// The six columns id, branch_id, code, name, is_default, is_active; the
// flags are true only for exactly 1.
[[nodiscard]] db::DbResult<WarehouseRow> warehouse_row(const Row& r);

enum class WarehouseOrder : bool { ByCode, DefaultFirst };
// The active warehouses by code, or the default first and then by code.
[[nodiscard]] db::DbResult<std::vector<WarehouseRow>> list_active_warehouses(db::Connection& conn,
                                                                             WarehouseOrder order);
// One active warehouse whose id or code is the trimmed text, or none.
[[nodiscard]] db::DbResult<std::optional<WarehouseRow>> find_active_warehouse(db::Connection& conn,
                                                                              std::string_view text);
// The id a caller's warehouse text designates: "default" (any letter case)
// or "1" is the default warehouse (the first active one), anything else an
// active warehouse's id or code. Blank text and no match give none; a
// failing statement is an error, not a miss.
[[nodiscard]] db::DbResult<std::optional<std::string>> resolve_warehouse_id(db::Connection& conn,
                                                                            std::string_view text);

// The active warehouses by code.
[[nodiscard]] db::DbResult<std::vector<WarehouseRow>> pooled_active_warehouses(const db::DbState& db);
// The stock rows of one warehouse (id used as given) with their warehouse,
// product and unit, by product name; rows missing any of the three are left
// out, active flags are not looked at.
[[nodiscard]] db::DbResult<std::vector<WarehouseStockRow>> pooled_warehouse_stocks(const db::DbState& db,
                                                                            std::string warehouse_id);
// The variant stock store of one variant; an unknown id is "Query returned no rows".
[[nodiscard]] db::DbResult<std::int64_t> pooled_variant_stock(const db::DbState& db, std::string variant_id);

}  // namespace pelvaro::queries
