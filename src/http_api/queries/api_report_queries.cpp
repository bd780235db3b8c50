/*
 * Builds the VAT and financial reports of a period and writes them as JSON. Each builder fetches
 * its sums in one query call, does the arithmetic on whole kuruş with overflow checks, and
 * converts to lira only when it fills the result struct. A failed query or an overflow returns an
 * error and drops the partly filled struct, so a report is either complete or absent. The JSON
 * functions only copy the struct's fields and compute nothing.
 */
#include "http_api/queries/api_report_queries.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <cstdlib>

#include "db/checked_add.hpp"
#include "db/try.hpp"
#include "platform/money_text.hpp"
#include "json/json.hpp"
#include "queries/report_queries.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::string_view kOverflow = "rapor toplamı taştı";

[[nodiscard]] db::DbResult<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
  return db::checked_add(a, b, kOverflow);
}

[[nodiscard]] db::DbResult<std::int64_t> checked_sub(std::int64_t a, std::int64_t b) {
  return db::checked_sub(a, b, kOverflow);
}

// A percentage rounded to two decimals: 1 of 3 gives 3333.33, rounded to 3333, then 33.33. A whole
// of zero or less yields 0.0, which avoids dividing by zero and a misleading sign when revenue is
// negative. A negative part keeps its sign, so a loss of 50 on 200 is -25.0.
double percent_of(double part, double whole) {
  if (whole <= 0) return 0.0;
  return std::round(part / whole * 10000.0) / 100.0;
}

}  // namespace

// The nested details hold the parts behind the totals: in kuruş, the two sales figures add up to
// calculated_vat, and the purchase figure is the same amount as deductible_vat.
std::string vat_summary_to_json(const VatSummary& s) {
  json::ObjectBuilder details;
  details.set("sales_invoices_vat", s.sales_invoices_vat);
  details.set("pos_sales_vat", s.pos_sales_vat);
  details.set("purchase_invoices_vat", s.purchase_invoices_vat);
  json::ObjectBuilder o;
  o.set("period", s.period);
  o.set("start_date", s.start_date);
  o.set("end_date", s.end_date);
  o.set("calculated_vat", s.calculated_vat);
  o.set("deductible_vat", s.deductible_vat);
  o.set("vat_payable_or_carried", s.vat_payable_or_carried);
  o.set("status", s.status);
  o.set("details", details);
  return o.to_json();
}

std::string financial_summary_to_json(const FinancialSummary& s) {
  json::ObjectBuilder o;
  o.set("period", s.period);
  o.set("start_date", s.start_date);
  o.set("end_date", s.end_date);
  o.set("net_revenue", s.net_revenue);
  o.set("gross_revenue", s.gross_revenue);
  o.set("cogs", s.cogs);
  o.set("gross_profit", s.gross_profit);
  o.set("gross_margin_percent", s.gross_margin_percent);
  o.set("operating_expenses", s.operating_expenses);
  o.set("net_profit", s.net_profit);
  o.set("net_profit_percent", s.net_profit_percent);
  o.set("inventory_value", s.inventory_value);
  o.set("inventory_quantity", s.inventory_quantity);
  o.set("receivables_total", s.receivables_total);
  o.set("payables_total", s.payables_total);
  o.set("net_current_difference", s.net_current_difference);
  o.set("total_cash_and_banks", s.total_cash_and_banks);
  return o.to_json();
}

db::DbResult<VatSummary> build_vat_summary_report(db::Connection& conn, const ReportPeriod& period) {
  const auto sums = TRY(queries::vat_period_sums(conn, period.start, period.end));
  const std::int64_t sales_invoices = sums.sales_invoices_vat;
  const std::int64_t pos = sums.pos_sales_vat;
  const std::int64_t purchases = sums.purchase_invoices_vat;
  const std::int64_t calculated = TRY(checked_add(sales_invoices, pos));
  std::int64_t net = 0;
  // The smallest 64-bit value is refused along with a real overflow, because it has no positive
  // counterpart and the llabs call below would be undefined for it.
  if (__builtin_sub_overflow(calculated, purchases, &net) || net == std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(db::DbError::validation("rapor toplamı taştı"));
  }
  VatSummary s;
  s.period = period.label;
  s.start_date = format_epoch_date(period.start);
  s.end_date = format_epoch_date(period.end);
  s.calculated_vat = platform::lira_number(calculated);
  s.deductible_vat = platform::lira_number(purchases);
  // The amount is written without a sign and the status carries the direction. With 1800 kuruş
  // calculated and 2500 deductible, net is -700: the report shows 7 lira and CARRIED_FORWARD. A
  // net of exactly 0 counts as PAYABLE.
  s.vat_payable_or_carried = platform::lira_number(std::llabs(net));
  s.status = net < 0 ? "CARRIED_FORWARD" : "PAYABLE";
  s.sales_invoices_vat = platform::lira_number(sales_invoices);
  s.pos_sales_vat = platform::lira_number(pos);
  s.purchase_invoices_vat = platform::lira_number(purchases);
  return s;
}

db::DbResult<FinancialSummary> build_financial_summary_report(db::Connection& conn, const ReportPeriod& period) {
  const auto sums = TRY(queries::financial_period_sums(conn, period.start, period.end));
  // In both arrays index 0 is the taxable amount, which feeds net revenue, and index 1 the gross
  // amount, which feeds gross revenue; swapping them would mix VAT into the profit.
  const std::array<std::int64_t, 2> invoiced{sums.invoiced_taxable, sums.invoiced_gross};
  const std::array<std::int64_t, 2> pos{sums.pos_taxable, sums.pos_gross};
  const std::int64_t invoiced_cost = sums.invoiced_cost;
  const std::int64_t pos_cost = sums.pos_cost;
  const std::int64_t expenses = sums.expenses;
  const std::int64_t receivables = sums.receivables;
  const std::int64_t payables = sums.payables;
  const std::int64_t cash = sums.cash_and_banks;
  FinancialSummary f;
  f.inventory_value = platform::lira_number(sums.inventory_value);
  f.inventory_quantity = queries::report_quantity(sums.inventory_quantity);
  f.period = period.label;
  f.start_date = format_epoch_date(period.start);
  f.end_date = format_epoch_date(period.end);
  // Every figure in kuruş, each turned into lira once: no sum or difference
  // of lira carries binary noise into the answer.
  const std::int64_t net_revenue = TRY(checked_add(invoiced[0], pos[0]));
  const std::int64_t cogs = TRY(checked_add(invoiced_cost, pos_cost));
  // Each step builds on the one before. Net revenue 150000, cost 90000 and expenses 15000 give a
  // gross profit of 60000 and a net profit of 45000, and the margins below become 40.0 and 30.0.
  const std::int64_t gross_profit = TRY(checked_sub(net_revenue, cogs));
  const std::int64_t net_profit = TRY(checked_sub(gross_profit, expenses));
  f.net_revenue = platform::lira_number(net_revenue);
  f.gross_revenue = platform::lira_number(TRY(checked_add(invoiced[1], pos[1])));
  f.cogs = platform::lira_number(cogs);
  f.operating_expenses = platform::lira_number(expenses);
  f.gross_profit = platform::lira_number(gross_profit);
  f.net_profit = platform::lira_number(net_profit);
  // Both margins divide by net revenue and take the kuruş integers, not the converted lira fields,
  // so they do not depend on the lira conversion.
  f.gross_margin_percent = percent_of(static_cast<double>(gross_profit), static_cast<double>(net_revenue));
  f.net_profit_percent = percent_of(static_cast<double>(net_profit), static_cast<double>(net_revenue));
  f.receivables_total = platform::lira_number(receivables);
  f.payables_total = platform::lira_number(payables);
  f.net_current_difference = platform::lira_number(TRY(checked_sub(receivables, payables)));
  f.total_cash_and_banks = platform::lira_number(cash);
  return f;
}

}  // namespace pelvaro::http_api
