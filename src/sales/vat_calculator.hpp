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
#include "sales/finance_error.hpp"

namespace pelvaro::sales {

inline constexpr std::int64_t kMaxTaxRate = 100000;  // basis points

// The VAT-exclusive part of a VAT-inclusive amount, halves rounded away from
// zero: (net × 10000 ± (10000 + rate) / 2) / (10000 + rate) in 128 bits.
std::int64_t taxable_part(std::int64_t net, std::int64_t rate);

// What each line of a document gives up so that the lines add up to what the
// buyer pays: the part of their VAT-included totals beyond `payable` (a cart
// discount not yet in them) spread over them in proportion to their totals,
// by the cart's own rule for its cart-wide discount (largest remainder,
// earliest first among equals). The shares add up to that part exactly and
// none exceeds its line's total. Totals that are not all at least 0, whose
// sum overflows, or that add up to less than `payable` (or to more than it
// with `payable` below 0) give no shares (all 0).
std::vector<std::int64_t> discount_shares(std::span<const std::int64_t> totals, std::int64_t payable);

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
