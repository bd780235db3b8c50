#pragma once
// The generated ids, stock codes and suffixes of the catalog's
// writes. Every generated value draws a fresh random (version 4) UUID.
#include <cstdint>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::catalog {

// The unit a card falls back on when the one it names does not exist.
inline constexpr std::string_view kFallbackUnit = "unit-adet";

// Single product card: "prod-{uuid}", "URN-{8 HEX}", "-{4 HEX}". (Stock
// row ids come from inventory/stock_row_insert.hpp.)
std::string new_product_id();
std::string new_stock_code();
std::string code_clash_suffix();
// `code` with a clash suffix that no product other than `owner_id` holds.
[[nodiscard]] db::DbResult<std::string> code_with_free_suffix(db::Connection& c, const std::string& code,
                                                              std::string_view owner_id);
// Bulk import: "prod-{now}-{8 hex}" and "URN-{now mod 10000}-{4 HEX}" (a
// held code gets the suffix above).
std::string bulk_product_id(std::int64_t now);
std::string bulk_stock_code(std::int64_t now);
// Categories: "cat-{now}-{8 hex}".
std::string new_category_id(std::int64_t now);

}  // namespace pelvaro::catalog
