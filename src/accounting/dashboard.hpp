#pragma once
// The back-office dashboard.
#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::accounting {

// erp_get_dashboard_metrics: the twelve figures, or the database's error
// when any of them cannot be read.
[[nodiscard]] db::DbResult<DashboardMetrics> erp_get_dashboard_metrics(const db::DbState& db);

}  // namespace pelvaro::accounting
