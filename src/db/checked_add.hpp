#pragma once
// Arithmetic on amounts and quantities that outside input can push past the
// 64-bit range: the result, or a Validation error with the caller's text,
// never a wrapped value.
#include <cstdint>
#include <string_view>

#include "db/error.hpp"

namespace pelvaro::db {

[[nodiscard]] inline DbResult<std::int64_t> checked_add(std::int64_t a, std::int64_t b, std::string_view overflow_text) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return std::unexpected(DbError::validation(std::string(overflow_text)));
  return out;
}

[[nodiscard]] inline DbResult<std::int64_t> checked_sub(std::int64_t a, std::int64_t b, std::string_view overflow_text) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return std::unexpected(DbError::validation(std::string(overflow_text)));
  return out;
}

}  // namespace pelvaro::db
