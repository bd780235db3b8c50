/*
 * Parses whole decimal strings digit by digit with checked arithmetic, so overflow ends the read
 * with none instead of wrapping.
 */
#include "platform/number_text.hpp"

namespace pelvaro::platform {

std::optional<std::int64_t> read_decimal(std::string_view s, std::int64_t min, std::int64_t max) {
  bool negative = false;
  // With min at 0 or above, a minus is left in place and fails the digit test below; a second sign
  // fails there too.
  if (!s.empty() && (s.front() == '+' || (min < 0 && s.front() == '-'))) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Gathered negated, so the whole negative range fits.
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, c - '0', &v)) return std::nullopt;
  }
  if (!negative) {
    // 9223372036854775808 without a minus gathers to the minimum, whose negation would overflow.
    if (v == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    v = -v;
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

std::optional<std::uint64_t> read_decimal_u64(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<unsigned>(c - '0'), &v)) {
      return std::nullopt;
    }
  }
  return v;
}

}  // namespace pelvaro::platform
