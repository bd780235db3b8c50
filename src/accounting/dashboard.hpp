#pragma once
// The back-office dashboard.
#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::accounting {

// erp_get_dashboard_metrics: the twelve figures, or the database's error
// when any of them cannot be read.
[[nodiscard]] db::DbResult<DashboardMetrics> erp_get_dashboard_metrics(const db::DbState& db);

// erp_get_month_financials: the month's figures the reports page prints,
// from the same sums as the API's financial summary; an overflow or a read
// that fails is an error, never a 0.
[[nodiscard]] db::DbResult<MonthFinancials> erp_get_month_financials(const db::DbState& db);

}  // namespace pelvaro::accounting
