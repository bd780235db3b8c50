#pragma once
// A value that another row already holds, refused in the words of the field
// it belongs to instead of SQLite's "UNIQUE constraint failed: …".
#include <string_view>
#include <utility>

#include "db/error.hpp"

namespace pelvaro::db {

// `error` unless it is SQLite's UNIQUE refusal of exactly `columns`, spelt
// as SQLite names them ("cheques_promissory.portfolio_no",
// "invoices.account_id, invoices.invoice_no"); that one becomes the
// Validation error "{words}: {value}".
[[nodiscard]] DbError told_unique(DbError error, std::string_view columns, std::string_view words,
                                  std::string_view value);

// The same over a result: a success passes unchanged.
template <class T>
[[nodiscard]] DbResult<T> tell_unique(DbResult<T> result, std::string_view columns, std::string_view words,
                                      std::string_view value) {
  if (result) return result;
  return std::unexpected(told_unique(std::move(result.error()), columns, words, value));
}

}  // namespace pelvaro::db
