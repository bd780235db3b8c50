#pragma once
// Purchase and sales invoices as the local API writes them: amounts in lira,
// dates as UTC calendar days, an invoice's VAT broken down by rate.
#include <cstdint>
#include <string>
#include <vector>

#include "db/error.hpp"
#include "queries/invoice_queries.hpp"

namespace pelvaro::http_api {

std::string invoice_list_to_json(const queries::InvoicePage& p, std::uint64_t page, std::uint64_t limit);
// An error when the breakdown's sums leave 64 bits.
[[nodiscard]] db::DbResult<std::string> invoice_detail_to_json(const queries::InvoiceDocument& d);

// Per VAT rate (basis points): the summed taxable and tax kuruş of its lines.
struct VatRateSums {
  std::int64_t rate = 0, taxable = 0, tax = 0;
};
struct VatBreakdownItem {
  double vat_rate = 0, taxable_amount = 0, vat_amount = 0;
};
std::vector<VatBreakdownItem> collect_invoice_detail_items(const std::vector<VatRateSums>& sums);

}  // namespace pelvaro::http_api
