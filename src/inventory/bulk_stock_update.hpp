#pragma once
// Setting the product-level stock of many products in one warehouse, all or
// nothing.
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::inventory {

[[nodiscard]] std::expected<std::int64_t, std::string> erp_bulk_update_stocks(const db::DbState& db,
                                                               const std::vector<BulkStockUpdateItem>& items,
                                                               const std::optional<std::string>& warehouse_id);
[[nodiscard]] db::DbResult<std::int64_t> bulk_update_stocks_job(db::Connection& conn, const std::vector<BulkStockUpdateItem>& items,
                                                  const std::optional<std::string>& warehouse_id);

}  // namespace pelvaro::inventory
