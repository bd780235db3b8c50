#include "accounting/dashboard.hpp"

#include "db/checked_add.hpp"
#include "db/try.hpp"
#include "platform/civil_time.hpp"
#include "platform/clock.hpp"
#include "queries/runner.hpp"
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

db::DbResult<MonthFinancials> erp_get_month_financials(const db::DbState& db) {
  const platform::UnixSpan month = platform::local_month_span(platform::unix_now());
  const auto sums = TRY(queries::pooled(db, [&month](db::Connection& c) {
    return queries::financial_period_sums(c, month.begin, month.end);
  }));
  constexpr std::string_view kOverflow = "rapor toplamı taştı";
  MonthFinancials f;
  f.net_sales_kurus = TRY(db::checked_add(sums.invoiced_taxable, sums.pos_taxable, kOverflow));
  f.cost_of_goods_sold_kurus = TRY(db::checked_add(sums.invoiced_cost, sums.pos_cost, kOverflow));
  f.gross_profit_kurus = TRY(db::checked_sub(f.net_sales_kurus, f.cost_of_goods_sold_kurus, kOverflow));
  f.expenses_kurus = sums.expenses;
  f.net_profit_kurus = TRY(db::checked_sub(f.gross_profit_kurus, sums.expenses, kOverflow));
  return f;
}

}  // namespace pelvaro::accounting
