#pragma once
// The sums behind the VAT summary and the financial summary of a period, in
// kuruş. Sales count through approved sales invoices and through completed
// till sales that have no invoice of their own ("INV-" + the sale id, or the
// receipt number as invoice number). Bounds are inclusive Unix seconds. A
// statement that fails is an error (never a figure of 0); an empty period
// sums to 0.
#include <cstdint>

#include "db/connection.hpp"

namespace pelvaro::queries {

// A stored stock quantity, or a sum of them, as the answers show it: to
// three decimals (the finest a weighed quantity is kept to: 0.125 kg stays
// 0.125), without the binary noise that adding fractions in doubles leaves
// (0.1 and 0.2 give 0.3, not 0.30000000000000004).
double report_quantity(double sum);

struct VatPeriodSums {
  std::int64_t sales_invoices_vat = 0;
  std::int64_t pos_sales_vat = 0;
  std::int64_t purchase_invoices_vat = 0;
};
[[nodiscard]] db::DbResult<VatPeriodSums> vat_period_sums(db::Connection& conn, std::int64_t start, std::int64_t end);

struct FinancialPeriodSums {
  std::int64_t invoiced_taxable = 0, invoiced_gross = 0;  // approved sales invoices
  std::int64_t pos_taxable = 0, pos_gross = 0;            // till sales without an invoice
  std::int64_t invoiced_cost = 0, pos_cost = 0;           // purchase prices of what they sold
  std::int64_t expenses = 0;
  // The position now, whatever the period.
  std::int64_t inventory_value = 0;
  double inventory_quantity = 0.0;
  std::int64_t receivables = 0, payables = 0, cash_and_banks = 0;
};
[[nodiscard]] db::DbResult<FinancialPeriodSums> financial_period_sums(db::Connection& conn, std::int64_t start,
                                                                      std::int64_t end);

}  // namespace pelvaro::queries
