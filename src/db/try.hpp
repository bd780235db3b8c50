#pragma once
// TRY(expr): yields the value of an std::expected, or returns its error from
// the enclosing function. A GCC statement expression keeps the happy path
// reading straight down.
#include <expected>
#include <utility>

#define PELVARO_CONCAT_INNER(a, b) a##b
#define PELVARO_CONCAT(a, b) PELVARO_CONCAT_INNER(a, b)

#define TRY(expr)                                                     \
  ({                                                                  \
    auto&& PELVARO_CONCAT(try_r_, __LINE__) = (expr);                 \
    if (!PELVARO_CONCAT(try_r_, __LINE__))                            \
      return std::unexpected(std::move(PELVARO_CONCAT(try_r_, __LINE__)).error()); \
    std::move(PELVARO_CONCAT(try_r_, __LINE__)).value();              \
  })

// For std::expected<void, E>.
#define TRY_VOID(expr)                                                \
  do {                                                                \
    auto&& PELVARO_CONCAT(try_v_, __LINE__) = (expr);                 \
    if (!PELVARO_CONCAT(try_v_, __LINE__))                            \
      return std::unexpected(std::move(PELVARO_CONCAT(try_v_, __LINE__)).error()); \
  } while (0)
