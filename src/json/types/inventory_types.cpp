#include "json/types/inventory_types.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace pelvaro {

std::string_view stock_movement_reason_text(StockMovementReason r) noexcept {
  for (const auto& v : json::UnitEnum<StockMovementReason>::variants) {
    if (v.value == r) return v.name;
  }
  return "SALE";  // not a declared reason (a cast gone wrong)
}

StockMovementReason parse_stock_movement_reason(std::string_view text) {
  // Upper-casing never lowers the count of characters, so a text of more
  // than ten characters (over 40 bytes) cannot become a reason text.
  if (text.size() > 40) return StockMovementReason::Sale;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string upper;
  u.toUTF8String(upper);
  for (const auto& v : json::UnitEnum<StockMovementReason>::variants) {
    if (v.value != StockMovementReason::Sale && v.name == upper) return v.value;
  }
  return StockMovementReason::Sale;
}

}  // namespace pelvaro
