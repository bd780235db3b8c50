/*
 * Builds the catalog's generated values in two ways. Single cards take a new UUID, or a piece of
 * one, for each value; a bulk job keeps an object that draws one random start and counts on from
 * it, until its owner calls restart() because a value is already held. The clash suffix is the one
 * value checked against the database here.
 */
#include "catalog/catalog_ids.hpp"

#include <fmt/format.h>

#include "db/fresh_id.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/catalog_lookups.hpp"

namespace pelvaro::catalog {

namespace {
std::string upper_prefix(std::size_t n) { return platform::to_upper(platform::uuid_prefix(n)); }
}  // namespace

std::string new_product_id() { return "prod-" + platform::uuid_v4(); }
std::string new_stock_code() { return "URN-" + upper_prefix(8); }
std::string code_clash_suffix() { return "-" + upper_prefix(4); }
namespace {
std::uint32_t random_hex(std::size_t digits) {
  return static_cast<std::uint32_t>(std::stoul(platform::uuid_prefix(digits), nullptr, 16));
}
std::uint16_t random_u16() { return static_cast<std::uint16_t>(random_hex(4)); }
}  // namespace

CountedIds::CountedIds(std::string_view prefix, std::int64_t now)
    : head_(fmt::format("{}{}-", prefix, now)), value_(random_hex(8)) {}

std::string CountedIds::next() { return fmt::format("{}{:08x}", head_, value_++); }

void CountedIds::restart() { value_ = random_hex(8); }

BulkStockCodes::BulkStockCodes(std::int64_t now) : BulkStockCodes(now, random_u16()) {}

std::string BulkStockCodes::next() {
  // The low 16 bits of k move the hex digits, the rest moves the number. With now ending in 9999
  // and start FFFE the codes run URN-9999-FFFE, URN-9999-FFFF, URN-9999-0000, and the 65 537th is
  // URN-0-FFFE.
  const std::uint64_t k = drawn_++;
  const std::int64_t block = static_cast<std::int64_t>(k >> 16);
  const auto low = static_cast<std::uint16_t>(start_ + static_cast<std::uint16_t>(k & 0xFFFF));
  // Adding 10000 before the second remainder keeps a negative now from putting a minus sign in the
  // code: -1 gives 9999.
  const std::int64_t number = ((now_ % 10000 + 10000) % 10000 + block) % 10000;
  return fmt::format("URN-{}-{:04X}", number, low);
}

// next() adds the count to start_, so it is taken off here: the next code then carries exactly the
// random digits drawn.
void BulkStockCodes::restart() {
  // The count goes on (the number keeps its place), from a new start.
  start_ = static_cast<std::uint16_t>(random_u16() - static_cast<std::uint16_t>(drawn_ & 0xFFFF));
}
db::DbResult<std::string> code_with_free_suffix(db::Connection& c, const std::string& code, std::string_view owner_id) {
  return db::draw_untaken([&] { return code + code_clash_suffix(); },
                          [&](const std::string& x) { return queries::code_held_by_other(c, x, owner_id); });
}

std::string new_category_id(std::int64_t now) { return fmt::format("cat-{}-{}", now, platform::uuid_prefix(8)); }

}  // namespace pelvaro::catalog
