#include "queries/dashboard_queries.hpp"

#include <limits>
#include <utility>

#include "db/stock_totals.hpp"
#include "db/try.hpp"
#include "platform/civil_time.hpp"
#include "platform/clock.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

namespace {

using Pair = std::pair<std::int64_t, std::int64_t>;

[[nodiscard]] db::DbResult<Pair> pair_columns(const Row& r) {
  using P = Pair;
  return read_columns(r, &P::first, &P::second);
}

// Sales totals stay at the range's edge rather than wrap.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Every figure but the product count and the three stock figures.
[[nodiscard]] db::DbResult<DashboardMetrics> figures_beside_stock(db::Connection& conn) {
  DashboardMetrics m;
  // What is owed counts whether or not the card is still active.
  m.total_customer_receivables_kurus = TRY(customer_receivables(conn));
  m.total_supplier_payables_kurus =
      TRY(query_row(conn,
                    "SELECT COALESCE(ABS(SUM(current_balance)), 0) FROM accounts "
                    "WHERE account_type = 'SUPPLIER' AND current_balance < 0",
                    integer_column));
  m.total_cash_bank_kurus = TRY(query_row(conn, "SELECT COALESCE(SUM(balance), 0) FROM cash_bank_accounts",
                                          integer_column));

  // The shop's month: from local midnight of the 1st to that of the next 1st.
  const platform::UnixSpan month = platform::local_month_span(platform::unix_now());

  const Pair invoiced = TRY(query_row(conn,
                                      "SELECT COALESCE(SUM(net_total), 0), COALESCE(SUM(tax_total), 0) FROM invoices "
                                      "WHERE invoice_type = 'SALE' AND status = 'APPROVED' "
                                      "AND issue_date >= ?1 AND issue_date < ?2",
                                      pair_columns, month.begin, month.end));
  // Completed sales that no invoice (of any type or status) stands for.
  const Pair uninvoiced =
      TRY(query_row(conn,
                    "SELECT COALESCE(SUM(s.total_gross - s.total_discount), 0), COALESCE(SUM(s.total_vat), 0) "
                    "FROM sales s WHERE s.status = 'COMPLETED' AND s.created_at >= ?1 AND s.created_at < ?2 "
                    "AND NOT EXISTS (SELECT 1 FROM invoices i WHERE i.id = 'INV-' || s.id)",
                    pair_columns, month.begin, month.end));
  m.monthly_sales_kurus = saturating_add(invoiced.first, uninvoiced.first);
  m.monthly_sales_vat_kurus = saturating_add(invoiced.second, uninvoiced.second);

  const Pair purchases = TRY(query_row(conn,
                                       "SELECT COALESCE(SUM(net_total), 0), COALESCE(SUM(tax_total), 0) FROM invoices "
                                       "WHERE invoice_type = 'PURCHASE' AND status = 'APPROVED' "
                                       "AND issue_date >= ?1 AND issue_date < ?2",
                                       pair_columns, month.begin, month.end));
  m.monthly_purchases_kurus = purchases.first;
  m.monthly_purchases_vat_kurus = purchases.second;
  m.monthly_expenses_kurus = TRY(
      query_row(conn, "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE expense_date >= ?1 AND expense_date < ?2",
                integer_column, month.begin, month.end));
  return m;
}

}  // namespace

db::DbResult<DashboardMetrics> pooled_dashboard_metrics(const db::DbState& db) {
  // The stock figures are kept by the writer's connection, and counted on
  // the reader when they must be (counting them reads every stock row); the
  // others are read through their indexes.
  auto reader = TRY(db.read());
  const db::StockTotals stock = TRY(db::stock_totals(db, reader.get()));
  DashboardMetrics m = TRY(figures_beside_stock(reader.get()));
  m.total_products = stock.active_products;
  m.total_stock_quantity = stock.quantity;
  m.critical_stock_count = stock.critical_products;
  m.total_stock_cost_kurus = stock.cost_kurus;
  return m;
}

}  // namespace pelvaro::queries
