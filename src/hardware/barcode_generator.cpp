/*
 * Builds barcodes as a 12-digit base plus its check digit. Counter and clock codes differ in how
 * they fill the base, then meet in with_check_digit, which passes on any error from
 * ean13_check_digit. No counter or last code is kept here, so a new counter value for each code is
 * up to the caller.
 */
#include "hardware/barcode_generator.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "platform/clock.hpp"

namespace pelvaro::hardware {

std::string error_text(const BarcodeError& e) {
  switch (e.kind) {
    case BarcodeError::Kind::WrongLength:
      return fmt::format("EAN-13 için tam 12 haneli sayısal girdi bekleniyor (verilen: '{}', uzunluk: {})", e.input,
                         e.length);
    case BarcodeError::Kind::NotDigits:
      return fmt::format("Girdi yalnızca rakamlardan (0-9) oluşmalıdır: '{}'", e.input);
    case BarcodeError::Kind::CounterOverflow:
      return fmt::format("Mağaza içi barkod sayacı 10 haneyi aştı (maksimum 9_999_999_999): {}", e.counter);
  }
  return {};
}

[[nodiscard]] std::expected<std::uint8_t, BarcodeError> ean13_check_digit(std::string_view base12) {
  if (base12.size() != 12) {
    return std::unexpected(BarcodeError{BarcodeError::Kind::WrongLength, std::string(base12), base12.size(), 0});
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i < base12.size(); ++i) {
    const char c = base12[i];
    if (c < '0' || c > '9') {
      return std::unexpected(BarcodeError{BarcodeError::Kind::NotDigits, std::string(base12), 0, 0});
    }
    const unsigned digit = static_cast<unsigned>(c - '0');
    // i counts from 0, so even indexes weigh 1. For "200000000001" the sum is 2 + 3 * 1 = 5, and
    // the check digit is 5.
    sum += (i % 2 == 0) ? digit : digit * 3;
  }
  // The outer modulo turns 10 into 0 when the sum is already a multiple of 10.
  return static_cast<std::uint8_t>((10 - sum % 10) % 10);
}

namespace {
[[nodiscard]] std::expected<std::string, BarcodeError> with_check_digit(std::string base) {
  auto digit = TRY(ean13_check_digit(base));
  base.push_back(static_cast<char>('0' + digit));
  return base;
}
}  // namespace

[[nodiscard]] std::expected<std::string, BarcodeError> generate_counter_barcode(std::uint64_t counter) {
  // The format pads to ten digits but never shortens, so a larger counter would make the base
  // longer than 12.
  if (counter >= kCounterLimit) {
    return std::unexpected(BarcodeError{BarcodeError::Kind::CounterOverflow, {}, 0, counter});
  }
  return with_check_digit(fmt::format("20{:010}", counter));
}

[[nodiscard]] std::expected<std::string, BarcodeError> time_barcode_from_value(std::uint64_t value) {
  // 1700000123456 leaves 123456, so the base is "869000123456", its sum 80 and the check digit 0.
  // The nine digits start over after 10^9 ms, about 11.6 days.
  return with_check_digit(fmt::format("869{:09}", value % kTimeModulus));
}

[[nodiscard]] std::expected<std::string, BarcodeError> time_barcode_at(std::int64_t unix_millis) {
  // Clamped before the cast, which would turn -1 into a huge unsigned value.
  const std::uint64_t ms = unix_millis < 0 ? 0 : static_cast<std::uint64_t>(unix_millis);
  return time_barcode_from_value(ms);
}

std::expected<std::string, BarcodeError> generate_time_based_barcode() { return time_barcode_at(platform::unix_now_ms()); }

[[nodiscard]] std::expected<std::string, BarcodeError> generate_internal_barcode(std::uint64_t counter) {
  return generate_counter_barcode(counter);
}

std::expected<std::string, BarcodeError> erp_generate_barcode() { return generate_time_based_barcode(); }

}  // namespace pelvaro::hardware
