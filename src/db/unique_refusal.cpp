/*
 * Turns one specific SQLite constraint error into a validation error and returns any other error
 * as it came.
 */
#include "db/unique_refusal.hpp"

#include <sqlite3.h>

#include <string>

namespace pelvaro::db {

DbError told_unique(DbError error, std::string_view columns, std::string_view words, std::string_view value) {
  constexpr std::string_view kPrefix = "UNIQUE constraint failed: ";
  const std::string_view message = error.message;
  // The column list must match whole: a failure on "a.x, a.y" is not taken for "a.x".
  if (error.kind != DbErrorKind::Sqlite || error.sqlite_code != SQLITE_CONSTRAINT_UNIQUE ||
      !message.starts_with(kPrefix) || message.substr(kPrefix.size()) != columns) {
    return error;
  }
  std::string text(words);
  text += ": ";
  text += value;
  return DbError::validation(std::move(text));
}

}  // namespace pelvaro::db
