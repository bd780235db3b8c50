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

[[nodiscard]] std::expected<CartTotals, FinanceError> calculate_cart_totals(std::span<const CartLineInput> lines,
                                                                            std::int64_t global_discount);

// The command body: the same calculation with the error as its display text.
[[nodiscard]] std::expected<CartTotals, std::string> calculate_cart_result(const std::vector<CartLineInput>& lines,
                                                                           std::int64_t global_discount);

}  // namespace pelvaro::sales
