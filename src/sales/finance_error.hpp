#pragma once
// The cart calculator's error, with its fixed Turkish texts.
#include <cstdint>
#include <string>

namespace pelvaro::sales {

enum class FinanceErrorKind : std::uint8_t {
  EmptyCart,
  InvalidQuantity,
  NegativeUnitPrice,
  InvalidTaxRate,
  DiscountExceedsAmount,
  Overflow,
};

struct [[nodiscard]] FinanceError {
  FinanceErrorKind kind = FinanceErrorKind::Overflow;
  std::uint64_t line = 0;     // InvalidQuantity, NegativeUnitPrice: line number from 1
  std::int64_t value = 0;     // InvalidTaxRate: the rate; DiscountExceedsAmount: the discount
  std::int64_t amount = 0;    // DiscountExceedsAmount: the amount it may not exceed

  static FinanceError empty_cart() { return {FinanceErrorKind::EmptyCart}; }
  static FinanceError invalid_quantity(std::uint64_t line) { return {FinanceErrorKind::InvalidQuantity, line}; }
  static FinanceError negative_unit_price(std::uint64_t line) { return {FinanceErrorKind::NegativeUnitPrice, line}; }
  static FinanceError invalid_tax_rate(std::int64_t rate) { return {FinanceErrorKind::InvalidTaxRate, 0, rate}; }
  static FinanceError discount_exceeds(std::int64_t discount, std::int64_t amount) {
    return {FinanceErrorKind::DiscountExceedsAmount, 0, discount, amount};
  }
  static FinanceError overflow() { return {FinanceErrorKind::Overflow}; }

  std::string display() const;
  bool operator==(const FinanceError&) const = default;
};

// The text a failing command answers with (found by the dispatcher via ADL).
inline std::string error_text(const FinanceError& e) { return e.display(); }

}  // namespace pelvaro::sales
