#pragma once
// Single-row lookups that write jobs run on the connection they already hold
// (as a rule the writer's, inside the job's transaction). Each prepares its
// statement afresh, binds, steps once, reads the first row and finalizes the
// statement; it never begins, commits or rolls back a transaction.
//
// Outcomes: where a missing row stands for a default (a default warehouse, a
// warehouse that is not the default one) the lookup already gives that
// default; where it means "no such row" the lookup gives none. Every other
// failure (SQLite refusing to prepare or step, an unreadable column) comes
// back as the error, so the job ends instead of writing on a wrong premise.
#include <string_view>

namespace pelvaro::queries {

// The warehouse the catalog and inventory jobs fall back on.
inline constexpr std::string_view kDefaultWarehouseSql =
    "SELECT id FROM warehouses WHERE is_default = 1 AND is_active = 1 LIMIT 1";
inline constexpr std::string_view kFallbackWarehouseId = "wh-01";

}  // namespace pelvaro::queries
