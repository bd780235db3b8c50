#pragma once
// The API's two reports for a period: the VAT summary and the financial
// summary. Sales count through approved sales invoices and through completed
// till sales that have no invoice of their own ("INV-" + the sale id, or the
// receipt number as invoice number).
#include <optional>
#include <string>

#include "db/connection.hpp"
#include "http_api/queries/api_dates.hpp"

namespace pelvaro::http_api {

struct VatSummary {
  std::string period, start_date, end_date;
  double calculated_vat = 0, deductible_vat = 0, vat_payable_or_carried = 0;
  std::string status;  // "PAYABLE" or "CARRIED_FORWARD"
  double sales_invoices_vat = 0, pos_sales_vat = 0, purchase_invoices_vat = 0;
};

struct FinancialSummary {
  std::string period, start_date, end_date;
  double net_revenue = 0, gross_revenue = 0, cogs = 0, gross_profit = 0, gross_margin_percent = 0;
  double operating_expenses = 0, net_profit = 0, net_profit_percent = 0;
  double inventory_value = 0, inventory_quantity = 0;
  double receivables_total = 0, payables_total = 0, net_current_difference = 0, total_cash_and_banks = 0;
};

std::string vat_summary_to_json(const VatSummary& s);
std::string financial_summary_to_json(const FinancialSummary& s);

// A statement that fails is an error (never a figure of 0); an empty period
// sums to 0.
[[nodiscard]] db::DbResult<VatSummary> build_vat_summary_report(db::Connection& conn, const ReportPeriod& period);
[[nodiscard]] db::DbResult<FinancialSummary> build_financial_summary_report(db::Connection& conn, const ReportPeriod& period);

}  // namespace pelvaro::http_api
