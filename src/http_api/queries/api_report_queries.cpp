#include "http_api/queries/api_report_queries.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <cstdlib>

#include "db/checked_add.hpp"
#include "db/try.hpp"
#include "platform/money_text.hpp"
#include "json/json.hpp"
#include "queries/runner.hpp"

namespace pelvaro::http_api {

namespace {

constexpr std::string_view kNoInvoiceOfItsOwn =
    " AND NOT EXISTS ( SELECT 1 FROM invoices i WHERE i.id = 'INV-' || s.id OR i.invoice_no = s.receipt_no )";


// One row of integer columns, bound to the period when `dated`.
template <std::size_t N>
[[nodiscard]] db::DbResult<std::array<std::int64_t, N>> integer_row(db::Connection& conn, std::string_view sql,
                                                      const ReportPeriod* period) {
  auto stmt = TRY(queries::prepare_one(conn, sql));
  if (period) {
    TRY_VOID(queries::bind_values(stmt, period->start, period->end));
  } else {
    TRY_VOID(queries::bind_values(stmt));
  }
  if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
  queries::Row r(stmt);
  std::array<std::int64_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = TRY(r.integer(static_cast<int>(i)));
  return out;
}

constexpr std::string_view kOverflow = "rapor toplamı taştı";

[[nodiscard]] db::DbResult<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
  return db::checked_add(a, b, kOverflow);
}

[[nodiscard]] db::DbResult<std::int64_t> checked_sub(std::int64_t a, std::int64_t b) {
  return db::checked_sub(a, b, kOverflow);
}

double percent_of(double part, double whole) {
  if (whole <= 0) return 0.0;
  return std::round(part / whole * 10000.0) / 100.0;
}

}  // namespace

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
  const auto [sales_invoices] = TRY(integer_row<1>(
      conn,
      "SELECT COALESCE(SUM(tax_total), 0) FROM invoices WHERE invoice_type = 'SALE' AND status = 'APPROVED' AND "
      "issue_date >= ?1 AND issue_date <= ?2",
      &period));
  const auto [pos] = TRY(integer_row<1>(conn,
                                        "SELECT COALESCE(SUM(s.total_vat), 0) FROM sales s WHERE s.status = "
                                        "'COMPLETED' AND s.created_at >= ?1 AND s.created_at <= ?2" +
                                            std::string(kNoInvoiceOfItsOwn),
                                        &period));
  const auto [purchases] = TRY(integer_row<1>(
      conn,
      "SELECT COALESCE(SUM(tax_total), 0) FROM invoices WHERE invoice_type = 'PURCHASE' AND status = 'APPROVED' AND "
      "issue_date >= ?1 AND issue_date <= ?2",
      &period));
  const std::int64_t calculated = TRY(checked_add(sales_invoices, pos));
  std::int64_t net = 0;
  if (__builtin_sub_overflow(calculated, purchases, &net) || net == std::numeric_limits<std::int64_t>::min()) {
    return std::unexpected(db::DbError::validation("rapor toplamı taştı"));
  }
  VatSummary s;
  s.period = period.label;
  s.start_date = format_epoch_date(period.start, DateZone::Local);
  s.end_date = format_epoch_date(period.end, DateZone::Local);
  s.calculated_vat = platform::lira_number(calculated);
  s.deductible_vat = platform::lira_number(purchases);
  s.vat_payable_or_carried = platform::lira_number(std::llabs(net));
  s.status = net < 0 ? "CARRIED_FORWARD" : "PAYABLE";
  s.sales_invoices_vat = platform::lira_number(sales_invoices);
  s.pos_sales_vat = platform::lira_number(pos);
  s.purchase_invoices_vat = platform::lira_number(purchases);
  return s;
}

db::DbResult<FinancialSummary> build_financial_summary_report(db::Connection& conn, const ReportPeriod& period) {
  const auto invoiced = TRY(integer_row<2>(
      conn,
      "SELECT COALESCE(SUM(taxable_total), 0), COALESCE(SUM(net_total), 0) FROM invoices WHERE invoice_type = 'SALE' "
      "AND status = 'APPROVED' AND issue_date >= ?1 AND issue_date <= ?2",
      &period));
  const auto pos = TRY(integer_row<2>(
      conn,
      "SELECT COALESCE(SUM(s.total_gross - s.total_discount - s.total_vat), 0), "
      "COALESCE(SUM(s.total_gross - s.total_discount), 0) FROM sales s WHERE s.status = 'COMPLETED' AND "
      "s.created_at >= ?1 AND s.created_at <= ?2" +
          std::string(kNoInvoiceOfItsOwn),
      &period));
  const auto [invoiced_cost] = TRY(integer_row<1>(
      conn,
      "SELECT COALESCE(SUM(CAST(ii.quantity * p.purchase_price AS INTEGER)), 0) FROM invoice_items ii JOIN invoices i "
      "ON ii.invoice_id = i.id JOIN products p ON ii.product_id = p.id WHERE i.invoice_type = 'SALE' AND i.status = "
      "'APPROVED' AND i.issue_date >= ?1 AND i.issue_date <= ?2",
      &period));
  const auto [pos_cost] = TRY(integer_row<1>(
      conn,
      "SELECT COALESCE(SUM(CAST(si.quantity * COALESCE(NULLIF(pv.cost_price, 0), p.purchase_price, 0) AS INTEGER)), "
      "0) FROM sale_items si JOIN sales s ON si.sale_id = s.id LEFT JOIN product_variants pv ON si.variant_id = pv.id "
      "LEFT JOIN products p ON (pv.template_id = p.id OR si.variant_id = p.id) WHERE s.status = 'COMPLETED' AND "
      "s.created_at >= ?1 AND s.created_at <= ?2" +
          std::string(kNoInvoiceOfItsOwn),
      &period));
  const auto [expenses] = TRY(integer_row<1>(
      conn, "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE expense_date >= ?1 AND expense_date <= ?2", &period));

  FinancialSummary f;
  {
    auto stmt = TRY(queries::prepare_one(conn,
                                         "SELECT COALESCE(SUM(CAST(ws.quantity * p.purchase_price AS INTEGER)), 0), "
                                         "COALESCE(SUM(ws.quantity), 0.0) FROM warehouse_stocks ws JOIN products p ON "
                                         "ws.product_id = p.id"));
    if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
    queries::Row r(stmt);
    f.inventory_value = platform::lira_number(TRY(r.integer(0)));
    // A sum of stored quantities, without the binary noise of the sum.
    f.inventory_quantity = std::round(TRY(r.real(1)) * 100.0) / 100.0;
  }
  const auto [receivables] = TRY(integer_row<1>(conn,
                                                "SELECT COALESCE(SUM(CASE WHEN current_balance > 0 THEN "
                                                "current_balance ELSE 0 END), 0) FROM accounts WHERE account_type = "
                                                "'CUSTOMER'",
                                                nullptr));
  const auto [payables] = TRY(integer_row<1>(conn,
                                             "SELECT COALESCE(SUM(CASE WHEN current_balance < 0 THEN "
                                             "ABS(current_balance) ELSE 0 END), 0) FROM accounts WHERE account_type = "
                                             "'SUPPLIER'",
                                             nullptr));
  const auto [cash] = TRY(integer_row<1>(conn, "SELECT COALESCE(SUM(balance), 0) FROM cash_bank_accounts", nullptr));

  f.period = period.label;
  f.start_date = format_epoch_date(period.start, DateZone::Local);
  f.end_date = format_epoch_date(period.end, DateZone::Local);
  // Every figure in kuruş, each turned into lira once: no sum or difference
  // of lira carries binary noise into the answer.
  const std::int64_t net_revenue = TRY(checked_add(invoiced[0], pos[0]));
  const std::int64_t cogs = TRY(checked_add(invoiced_cost, pos_cost));
  const std::int64_t gross_profit = TRY(checked_sub(net_revenue, cogs));
  const std::int64_t net_profit = TRY(checked_sub(gross_profit, expenses));
  f.net_revenue = platform::lira_number(net_revenue);
  f.gross_revenue = platform::lira_number(TRY(checked_add(invoiced[1], pos[1])));
  f.cogs = platform::lira_number(cogs);
  f.operating_expenses = platform::lira_number(expenses);
  f.gross_profit = platform::lira_number(gross_profit);
  f.net_profit = platform::lira_number(net_profit);
  f.gross_margin_percent = percent_of(static_cast<double>(gross_profit), static_cast<double>(net_revenue));
  f.net_profit_percent = percent_of(static_cast<double>(net_profit), static_cast<double>(net_revenue));
  f.receivables_total = platform::lira_number(receivables);
  f.payables_total = platform::lira_number(payables);
  f.net_current_difference = platform::lira_number(TRY(checked_sub(receivables, payables)));
  f.total_cash_and_banks = platform::lira_number(cash);
  return f;
}

}  // namespace pelvaro::http_api
