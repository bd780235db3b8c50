#pragma once
// Reasons of the JSON readers. The English texts are what a peer reading our
// answers or its own replies compares (straight reading, the HTTP API), so
// they are fixed; a command's refusal carries the Turkish form instead
// (ReadError::turkish):
//   "invalid type: {found}, expected {what}"
//   "invalid value: {found}, expected {what}"
//   "missing field `{key}`"
//   "invalid length {n}, expected {what}"
//   "unknown variant `{name}`, expected {list}"   (list: "`a`", "`a` or `b`",
//                                                   "one of `a`, `b`, `c`")
//   "unknown variant `{name}`, there are no variants"
//   "duplicate field `{key}`"
// A found value reads "null", "boolean `true`", "integer `5`",
// "floating point `5.0`", "string \"abc\"", "sequence" or "map".
// The plain kinds are expected as "a string", "a boolean", "a sequence" and
// the number kinds by their short names: i64, i32, i16, i8, u64, u32, u16,
// u8, f64.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/value.hpp"

namespace pelvaro::json {

// A reading failure: the reason, and how many source bytes had been
// consumed where reading stopped (for the position of straight reading).
// `turkish` says the same to a user, to follow "`{key}` alanında" (see
// invalid_args_message): "sayı bekleniyordu, metin geldi", "`name` eksik".
struct ReadError {
  std::string reason;
  std::size_t consumed = 0;
  std::string turkish;
};

using Status = std::expected<void, ReadError>;

template <class I>
constexpr std::string_view number_kind_name() {
  if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<I, double>) return "f64";
  else static_assert(sizeof(I) == 0, "not a JSON number kind");
}

// "null", "integer `5`", "string \"abc\"", … for a value that was found.
std::string describe(const Value& found);
// Rust-style debug quoting used in "string \"…\"" descriptions.
std::string quote_for_message(std::string_view s);

std::unexpected<ReadError> invalid_type(const Value& found, std::string_view expected);
std::unexpected<ReadError> invalid_value(const Value& found, std::string_view expected);
// For the "map" found where a one-key object was wanted.
std::unexpected<ReadError> invalid_value_text(std::string_view found, std::string_view expected,
                                              std::size_t consumed);
std::unexpected<ReadError> missing_field(std::string_view key, std::size_t consumed);
std::unexpected<ReadError> invalid_length(std::size_t length, std::string_view expected, std::size_t consumed);
std::unexpected<ReadError> unknown_variant(std::string_view name, std::span<const std::string_view> variants,
                                           std::size_t consumed);
std::unexpected<ReadError> duplicate_field(std::string_view key, std::size_t consumed);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string variant_list(std::span<const std::string_view> variants);

}  // namespace pelvaro::json
