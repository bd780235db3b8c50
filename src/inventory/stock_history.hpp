#pragma once
// The newest movements of one variant from the stock ledger.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::inventory {

inline constexpr std::uint64_t kDefaultHistoryLimit = 20;

// Newest first, then the greater id; at most `limit` rows (0: none).
db::DbResult<std::vector<PendingStockDelta>> list_stock_movements(db::Connection& conn, std::string_view variant_id,
                                                                  std::int64_t limit);

// get_stock_history: 20 movements when no limit is given.
db::DbResult<std::vector<PendingStockDelta>> pooled_stock_history(const db::DbState& db, std::string variant_id,
                                                                  std::optional<std::uint64_t> limit);

}  // namespace pelvaro::inventory
