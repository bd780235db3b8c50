/*
 * Checks the strict decimal readers, which take the whole text or give nullopt. The signed reader
 * also takes an inclusive range, while the unsigned one covers the full 64 bits. The tables sit on
 * the edges, one value inside the limit and one beyond it.
 */
#include "platform/number_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

namespace pelvaro::platform {
namespace {

constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

TEST(NumberText, ReadDecimalTable) {
  struct Case {
    std::string_view text;
    std::int64_t min, max;
    std::optional<std::int64_t> value;
  };
  // 65536 is well formed but above the given maximum, and yields nullopt just as malformed text
  // does, with no clamping. One leading sign is accepted, but a sign needs digits after it.
  const Case cases[] = {
      {"0", kMin, kMax, 0},
      {"+8080", 0, 65535, 8080},
      {"65535", 0, 65535, 65535},
      {"65536", 0, 65535, std::nullopt},
      {"-1", 0, 65535, std::nullopt},
      {"-1", kMin, kMax, -1},
      {"+", kMin, kMax, std::nullopt},
      {"-", kMin, kMax, std::nullopt},
      {"", kMin, kMax, std::nullopt},
      {" 1", kMin, kMax, std::nullopt},
      {"1 ", kMin, kMax, std::nullopt},
      {"80a", kMin, kMax, std::nullopt},
      {"-+5", kMin, kMax, std::nullopt},
      {"+-5", kMin, kMax, std::nullopt},
      {"9223372036854775807", kMin, kMax, kMax},
      {"9223372036854775808", kMin, kMax, std::nullopt},
      {"-9223372036854775808", kMin, kMax, kMin},
      {"-9223372036854775809", kMin, kMax, std::nullopt},
      {"٣", kMin, kMax, std::nullopt},  // digits of other scripts are not read
  };
  for (const auto& c : cases) EXPECT_EQ(read_decimal(c.text, c.min, c.max), c.value) << c.text;
}

TEST(NumberText, ReadDecimalU64) {
  EXPECT_EQ(read_decimal_u64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(read_decimal_u64("18446744073709551616"), std::nullopt);
  EXPECT_EQ(read_decimal_u64("+7"), 7u);
  // The unsigned reader takes a plus but refuses a minus, even where the value would be zero.
  EXPECT_EQ(read_decimal_u64("-0"), std::nullopt);
  EXPECT_EQ(read_decimal_u64(""), std::nullopt);
}

}  // namespace
}  // namespace pelvaro::platform
