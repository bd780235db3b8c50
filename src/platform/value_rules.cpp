/*
 * Checks values against the shared bounds and words the refusal in Turkish; an empty optional
 * means accepted. The two wider rules build on narrower ones: a posting is judged by the balance
 * rule plus the direction it moves, a stock level by the quantity rule plus zero.
 */
#include "platform/value_rules.hpp"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <cmath>

#include "platform/money_text.hpp"
#include "platform/text.hpp"

namespace pelvaro::platform {
namespace {

std::size_t max_chars(TextKind kind) {
  switch (kind) {
    case TextKind::Id: return kMaxIdChars;
    case TextKind::Name: return kMaxNameChars;
    case TextKind::Code: return kMaxCodeChars;
  }
  return kMaxIdChars;
}

// Characters counted as UTF-8 code points, an ill-formed sequence as one;
// counting stops once past `limit`.
std::size_t chars_up_to(std::string_view text, std::size_t limit) {
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  std::size_t count = 0;
  // Stops at limit + 1, enough to know the text is too long: with a limit of 64, a long text is
  // read for 65 characters.
  while (i < n && count <= limit) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, n, c);
    ++count;
  }
  return count;
}

}  // namespace

std::optional<std::string> text_refusal(std::string_view value, TextKind kind, std::string_view field) {
  const std::size_t limit = max_chars(kind);
  // The limit is in characters, not bytes: 64 times "ş" is 128 bytes and still passes.
  if (value.empty() || chars_up_to(value, limit) > limit) {
    return fmt::format("{} 1 ile {} karakter arasında olmalıdır.", field, limit);
  }
  if (has_control_chars(value)) return fmt::format("{} kontrol karakteri (satır sonu, sekme vb.) içeremez.", field);
  return std::nullopt;
}

std::optional<std::string> money_refusal(std::int64_t kurus, std::string_view field) {
  if (kurus >= 0 && kurus <= kMaxMoney) return std::nullopt;
  return fmt::format("{} 0 ile {} arasında olmalıdır.", field, lira_turkish_text(kMaxMoney));
}

std::optional<std::string> balance_refusal(std::int64_t kurus, std::string_view field) {
  if (kurus >= -kMaxMoney && kurus <= kMaxMoney) return std::nullopt;
  return fmt::format("{} {} ile {} arasında olmalıdır.", field, lira_turkish_text(-kMaxMoney),
                     lira_turkish_text(kMaxMoney));
}

std::optional<std::string> balance_leaving_bounds(std::int64_t before, std::int64_t after, std::string_view field) {
  // Negating in unsigned arithmetic keeps the lowest int64 value defined, where -v would overflow.
  auto magnitude = [](std::int64_t v) { return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v); };
  // From 2^53 + 100 to 2^53 + 40 passes, since the figure shrinks; to 2^53 + 200 it is refused. An
  // equal distance from zero also passes, even with the sign turned.
  if (!balance_refusal(after, field) || magnitude(after) <= magnitude(before)) return std::nullopt;
  return balance_refusal(after, field);
}

std::optional<std::string> quantity_refusal(double quantity, std::string_view field) {
  // NaN and the infinities are refused here along with figures out of range.
  if (std::isfinite(quantity) && quantity >= kMinStockQuantity && quantity <= kMaxStockQuantity) return std::nullopt;
  return fmt::format("{} 0,001 ile 1.000.000.000 arasında olmalıdır.", field);
}

std::optional<std::string> stock_level_refusal(double quantity, std::string_view field) {
  // The inner check's sentence is dropped, because it would not mention that 0 is allowed.
  if (quantity == 0 || !quantity_refusal(quantity, field)) return std::nullopt;
  return fmt::format("{} 0 ya da 0,001 ile 1.000.000.000 arasında olmalıdır.", field);
}

}  // namespace pelvaro::platform
