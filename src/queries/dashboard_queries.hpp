#pragma once
// The back-office dashboard's twelve figures: the three stock figures as the
// writer's connection keeps them, the others read afresh on a pooled
// connection.
#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::queries {

// Monthly figures count from local midnight of the first day of the current
// month up to, not including, local midnight of the next month's first day,
// in the shop's zone. Any failing statement fails the whole read
// (a zero that only looks real is never answered); an empty shop gives zeros.
[[nodiscard]] db::DbResult<DashboardMetrics> pooled_dashboard_metrics(const db::DbState& db);

}  // namespace pelvaro::queries
