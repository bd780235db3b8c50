#include "accounting/dashboard.hpp"

#include "db/try.hpp"
#include "queries/dashboard_queries.hpp"
#include "queries/report_queries.hpp"

namespace pelvaro::accounting {

db::DbResult<DashboardMetrics> erp_get_dashboard_metrics(const db::DbState& db) {
  DashboardMetrics m = TRY(queries::pooled_dashboard_metrics(db));
  // The reports page shows the quantity as it comes: as the API's report
  // does, it carries two decimals and no noise of the kept sum's doubles.
  m.total_stock_quantity = queries::report_quantity(m.total_stock_quantity);
  return m;
}

}  // namespace pelvaro::accounting
