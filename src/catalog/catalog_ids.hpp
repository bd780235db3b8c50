#pragma once
// The generated ids, stock codes and suffixes of the catalog's writes.
// Every generated value draws from a fresh random (version 4) UUID, except
// that a bulk job's ids and codes count on from a random start.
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
// The ids of one bulk job, "{prefix}{now}-{8 hex}" (products "prod-",
// stock rows "ws-"): the 8 hex digits count on from a random start, so that
// one job's ids never meet each other and each lands next to the last in
// its table. restart() moves the count to a new random place, for an id
// that another job already wrote.
class CountedIds {
 public:
  CountedIds(std::string_view prefix, std::int64_t now);
  std::string next();
  void restart();

 private:
  std::string head_;
  std::uint32_t value_;
};

// The stock codes of one import's rows without a code: "URN-{n}-{4 HEX}",
// n = now mod 10000, the 4 hex digits counting on from a random start, so
// that one import's codes never meet each other. After 65 536 codes n moves
// on by one (still below 10000). A code that another product already holds
// makes the caller restart the count at a new random place.
class BulkStockCodes {
 public:
  explicit BulkStockCodes(std::int64_t now);
  BulkStockCodes(std::int64_t now, std::uint16_t start) : now_(now), start_(start) {}

  std::string next();
  void restart();

 private:
  std::int64_t now_;
  std::uint16_t start_;
  std::uint64_t drawn_ = 0;
};
// Categories: "cat-{now}-{8 hex}".
std::string new_category_id(std::int64_t now);

}  // namespace pelvaro::catalog
