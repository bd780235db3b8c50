#pragma once
// A completed count of one product in one warehouse: the document, its line,
// and the stock row replaced by the counted quantity. A model is counted by
// its variants in the default warehouse: a line and a movement per variant.
#include <string>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::inventory {

[[nodiscard]] std::expected<std::string, std::string> erp_execute_stock_count(const db::DbState& db,
                                                                const ExecuteStockCountPayload& payload);
[[nodiscard]] db::DbResult<std::string> execute_stock_count_job(db::Connection& conn, const ExecuteStockCountPayload& payload,
                                                  const std::string& count_id);

}  // namespace pelvaro::inventory
