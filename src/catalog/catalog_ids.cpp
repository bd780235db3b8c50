#include "catalog/catalog_ids.hpp"

#include <fmt/format.h>

#include <chrono>
#include <random>

#include "platform/text.hpp"

namespace pelvaro::catalog {

std::int64_t unix_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

std::string uuid_v4() {
  thread_local std::mt19937_64 engine = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }();
  std::uint64_t hi = engine();
  std::uint64_t lo = engine();
  hi = (hi & 0xffffffffffff0fffULL) | 0x0000000000004000ULL;  // version 4
  lo = (lo & 0x3fffffffffffffffULL) | 0x8000000000000000ULL;  // RFC 4122 variant
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", hi >> 32, (hi >> 16) & 0xffff, hi & 0xffff, lo >> 48,
                     lo & 0xffffffffffffULL);
}

std::string uuid_prefix(std::size_t n) { return uuid_v4().substr(0, n); }
std::string uuid_prefix_upper(std::size_t n) { return platform::to_upper(uuid_prefix(n)); }

std::string new_product_id() { return "prod-" + uuid_v4(); }
std::string new_stock_code() { return "URN-" + uuid_prefix_upper(8); }
std::string code_clash_suffix() { return "-" + uuid_prefix_upper(4); }
std::string new_stock_row_id() { return "ws-" + uuid_v4(); }
std::string timed_stock_row_id(std::int64_t now) { return fmt::format("ws-{}-{}", now, uuid_prefix(8)); }
std::string bulk_product_id(std::int64_t now) { return fmt::format("prod-{}-{}", now, uuid_prefix(8)); }
std::string bulk_stock_code(std::int64_t now) {
  return fmt::format("URN-{}-{}", now % 10000, uuid_prefix_upper(4));
}
std::string new_category_id(std::int64_t now) { return fmt::format("cat-{}-{}", now, uuid_prefix(8)); }

}  // namespace pelvaro::catalog
