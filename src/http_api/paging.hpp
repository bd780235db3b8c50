#pragma once
// Paging of the API's lists: the page from 1 (absent or 0 give 1), the limit
// 50 by default, at least 1 and at most 250, and the row offset, which
// saturates instead of wrapping for absurd pages (such a page is simply past
// the end).
#include <cstdint>
#include <limits>
#include <optional>

namespace pelvaro::http_api {

struct Paging {
  std::uint64_t page = 1;
  std::uint64_t limit = 50;
};

inline Paging normalise_paging(std::optional<std::uint64_t> page, std::optional<std::uint64_t> limit) {
  Paging p;
  p.page = page.value_or(1);
  if (p.page == 0) p.page = 1;
  p.limit = limit.value_or(50);
  if (p.limit == 0) p.limit = 1;
  if (p.limit > 250) p.limit = 250;
  return p;
}

inline std::int64_t clamp_to_i64(std::uint64_t v) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(v > max ? max : v);
}

// (page - 1) * limit, a page of 0 counting as 1; saturates at the largest
// offset SQLite takes.
inline std::int64_t page_offset(std::uint64_t page, std::uint64_t limit) {
  const std::uint64_t first = page == 0 ? 0 : page - 1;
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(first, limit, &offset)) return std::numeric_limits<std::int64_t>::max();
  return clamp_to_i64(offset);
}

}  // namespace pelvaro::http_api
