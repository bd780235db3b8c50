#pragma once
// Creating and deleting warehouses; the default mark moves only on creation.
#include <optional>
#include <string>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::inventory {

// Answers the new row, or the check's own text ("Depo adı boş olamaz").
[[nodiscard]] std::expected<WarehouseRow, std::string> erp_create_warehouse(const db::DbState& db, const std::string& code,
                                                             const std::string& name, std::optional<bool> is_default);
[[nodiscard]] db::DbResult<WarehouseRow> create_warehouse_job(db::Connection& conn, const std::string& code, const std::string& name,
                                                bool is_default);

[[nodiscard]] db::DbResult<void> erp_delete_warehouse(const db::DbState& db, const std::string& warehouse_id);
[[nodiscard]] db::DbResult<void> delete_warehouse_job(db::Connection& conn, const std::string& warehouse_id);

// "D-{:02}" of (now mod 90) + 10.
std::string default_warehouse_code(std::int64_t now);

}  // namespace pelvaro::inventory
