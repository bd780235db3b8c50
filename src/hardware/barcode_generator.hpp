#pragma once
// In-store EAN-13 barcodes: the check digit, codes from a counter the caller
// keeps ("20" + 10 digits) and codes from the clock ("869" + 9 digits).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace pelvaro::hardware {

struct BarcodeError {
  enum class Kind : std::uint8_t { WrongLength, NotDigits, CounterOverflow };
  Kind kind = Kind::WrongLength;
  std::string input;          // WrongLength, NotDigits
  std::size_t length = 0;     // WrongLength: byte length of the input
  std::uint64_t counter = 0;  // CounterOverflow
};

// The text the user sees for a generator failure.
std::string error_text(const BarcodeError& e);

// Counters from this value on no longer fit the ten digits of a "20" code.
inline constexpr std::uint64_t kCounterLimit = 10'000'000'000ULL;
// The clock part of an "869" code: milliseconds modulo 10^9.
inline constexpr std::uint64_t kTimeModulus = 1'000'000'000ULL;

// Weights 1 and 3 from the left over exactly 12 ASCII digits.
[[nodiscard]] std::expected<std::uint8_t, BarcodeError> ean13_check_digit(std::string_view base12);

[[nodiscard]] std::expected<std::string, BarcodeError> generate_counter_barcode(std::uint64_t counter);

// "869", the value modulo 10^9 zero-filled to 9 digits, the check digit.
[[nodiscard]] std::expected<std::string, BarcodeError> time_barcode_from_value(std::uint64_t value);
// The same for a clock reading in milliseconds since the epoch (negative: 0).
[[nodiscard]] std::expected<std::string, BarcodeError> time_barcode_at(std::int64_t unix_millis);
[[nodiscard]] std::expected<std::string, BarcodeError> generate_time_based_barcode();

// Command bodies.
[[nodiscard]] std::expected<std::string, BarcodeError> generate_internal_barcode(std::uint64_t counter);
[[nodiscard]] std::expected<std::string, BarcodeError> erp_generate_barcode();

}  // namespace pelvaro::hardware
