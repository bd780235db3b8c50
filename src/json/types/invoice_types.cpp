/*
 * Turns the VAT rows of a Z report into stored JSON text and back, trading a failed read for an
 * empty list.
 */
#include "json/types/invoice_types.hpp"

#include <utility>

#include "json/json.hpp"

namespace pelvaro {

std::string vat_breakdown_to_json(const std::vector<VatRateBreakdown>& rows) { return json::to_json(rows); }

std::vector<VatRateBreakdown> vat_breakdown_from_json(std::string_view text) {
  auto rows = json::read_straight<std::vector<VatRateBreakdown>>(text);
  if (!rows) return {};
  return std::move(*rows);
}

}  // namespace pelvaro
