#pragma once
// Integers read from text (query strings, dates, settings): the whole text,
// one optional leading sign ("+", and "-" where a negative value is allowed),
// then one or more ASCII digits and nothing else. A value outside the range
// asked for, overflow included, reads as none; nothing is trimmed.
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace pelvaro::platform {

std::optional<std::int64_t> read_decimal(std::string_view s, std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                                         std::int64_t max = std::numeric_limits<std::int64_t>::max());
// Without a minus sign, up to 2^64 - 1.
std::optional<std::uint64_t> read_decimal_u64(std::string_view s);

}  // namespace pelvaro::platform
