#pragma once
// Cart totals with VAT-inclusive prices: line discounts, one cart-wide
// discount spread over the lines, and the VAT contained in every net amount,
// per line and per rate. A pure function: no database, no state.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "json/types/sale_types.hpp"
#include "platform/money_shares.hpp"
#include "sales/finance_error.hpp"

namespace pelvaro::sales {

inline constexpr std::int64_t kMaxTaxRate = 100000;  // basis points

// The money arithmetic below the cart, under the names the sale's
// documents use (platform/money_shares.hpp).
using platform::discount_shares;
using platform::taxable_part;

// One line of a document and one rate's figures: VAT-included net, and its
// VAT-exclusive and VAT parts.
struct LineVat {
  std::int64_t rate = 0;
  std::int64_t net = 0;
  std::int64_t taxable = 0;
  std::int64_t tax = 0;
};
struct RateVat {
  std::int64_t rate = 0;
  std::int64_t net = 0;
  std::int64_t taxable = 0;
  std::int64_t tax = 0;
};

// The cart's own per-rate VAT, for any document's lines: per rate
// (ascending) the split of the rate's VAT-included total rounded once, its
// VAT then moved onto the lines a kuruş at a time so that they add up to it,
// each line within a kuruş of its exact VAT. The lines' taxable and tax parts
// are adjusted in place (their taxable + tax must be their net, and the nets
// must add up without overflow); answers the rates' figures.
std::vector<RateVat> reconcile_vat_by_rate(std::span<LineVat> lines);

[[nodiscard]] std::expected<CartTotals, FinanceError> calculate_cart_totals(std::span<const CartLineInput> lines,
                                                                            std::int64_t global_discount);

// The command body: the same calculation with the error as its display text.
[[nodiscard]] std::expected<CartTotals, std::string> calculate_cart_result(const std::vector<CartLineInput>& lines,
                                                                           std::int64_t global_discount);

}  // namespace pelvaro::sales
