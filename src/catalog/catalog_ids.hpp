#pragma once
// The generated ids, stock codes and suffixes of the catalog's
// writes. Every generated value draws a fresh random (version 4) UUID.
#include <cstdint>
#include <string>
#include <string_view>

namespace pelvaro::catalog {

// The unit a card falls back on when the one it names does not exist.
inline constexpr std::string_view kFallbackUnit = "unit-adet";

// Single product card: "prod-{uuid}", "URN-{8 HEX}", "-{4 HEX}", "ws-{uuid}".
std::string new_product_id();
std::string new_stock_code();
std::string code_clash_suffix();
std::string new_stock_row_id();
// Stock rows of updates and reactivations: "ws-{now}-{8 hex}".
std::string timed_stock_row_id(std::int64_t now);
// Bulk import: "prod-{now}-{8 hex}" and "URN-{now mod 10000}-{4 HEX}".
std::string bulk_product_id(std::int64_t now);
std::string bulk_stock_code(std::int64_t now);
// Categories: "cat-{now}-{8 hex}".
std::string new_category_id(std::int64_t now);

}  // namespace pelvaro::catalog
