#include "accounting/dashboard.hpp"

#include "queries/dashboard_queries.hpp"

namespace pelvaro::accounting {

db::DbResult<DashboardMetrics> erp_get_dashboard_metrics(const db::DbState& db) {
  return queries::pooled_dashboard_metrics(db);
}

}  // namespace pelvaro::accounting
