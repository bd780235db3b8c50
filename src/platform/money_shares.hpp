#pragma once
// The money arithmetic of documents and carts: the VAT-exclusive part of a
// VAT-inclusive amount, and an amount split over lines in proportion to
// them. Pure functions on kuruş; no database, no state.
#include <cstdint>
#include <span>
#include <vector>

namespace pelvaro::platform {

// The VAT-exclusive part of a VAT-inclusive amount, halves rounded away from
// zero: (net × 10000 ± (10000 + rate) / 2) / (10000 + rate) in 128 bits.
std::int64_t taxable_part(std::int64_t net, std::int64_t rate);

// `amount` (0 ≤ amount ≤ total) split over `bases` (each 0 ≤ base ≤ total,
// adding up to `total`) in proportion to them by the largest remainder: the
// shares add up to `amount` exactly, a base gets at most one kuruş above its
// floor and only with a non-zero remainder, the earliest first among equals.
// All 0 when `amount` is 0 or `total` is not above 0.
std::vector<std::int64_t> proportional_shares(std::span<const std::int64_t> bases, std::int64_t amount,
                                              std::int64_t total);

// What each line of a document gives up so that the lines add up to what the
// buyer pays: the part of their VAT-included totals beyond `payable` (a cart
// discount not yet in them) spread over them in proportion to their totals
// (proportional_shares). The shares add up to that part exactly and none
// exceeds its line's total. Totals that are not all at least 0, whose sum
// overflows, or that add up to less than `payable` (or to more than it with
// `payable` below 0) give no shares (all 0).
std::vector<std::int64_t> discount_shares(std::span<const std::int64_t> totals, std::int64_t payable);

}  // namespace pelvaro::platform
