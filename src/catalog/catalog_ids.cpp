#include "catalog/catalog_ids.hpp"

#include <fmt/format.h>

#include "platform/random_id.hpp"
#include "platform/text.hpp"

namespace pelvaro::catalog {

namespace {
std::string upper_prefix(std::size_t n) { return platform::to_upper(platform::uuid_prefix(n)); }
}  // namespace

std::string new_product_id() { return "prod-" + platform::uuid_v4(); }
std::string new_stock_code() { return "URN-" + upper_prefix(8); }
std::string code_clash_suffix() { return "-" + upper_prefix(4); }
std::string new_stock_row_id() { return "ws-" + platform::uuid_v4(); }
std::string timed_stock_row_id(std::int64_t now) { return fmt::format("ws-{}-{}", now, platform::uuid_prefix(8)); }
std::string bulk_product_id(std::int64_t now) { return fmt::format("prod-{}-{}", now, platform::uuid_prefix(8)); }
std::string bulk_stock_code(std::int64_t now) {
  return fmt::format("URN-{}-{}", now % 10000, upper_prefix(4));
}
std::string new_category_id(std::int64_t now) { return fmt::format("cat-{}-{}", now, platform::uuid_prefix(8)); }

}  // namespace pelvaro::catalog
