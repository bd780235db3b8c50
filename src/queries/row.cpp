/*
 * Reads the columns of a statement's current row, checking the storage class before fetching a
 * value. Reads by name resolve the name to an index and hand over to the reads by index, so both
 * follow the same type rules. The name list and the search position change even in const methods,
 * so one Row must not be shared between threads without locking. Row keeps a reference to the
 * statement and views of its column names, and both must outlive it.
 */
#include "queries/row.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "platform/text.hpp"

namespace pelvaro::queries {
std::string_view storage_class_name(int sqlite_type) {
  switch (sqlite_type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

// Falls back to the statement while the names are not loaded; a negative index becomes a huge
// unsigned number and takes that path too.
std::string_view Row::name_of(int i) const {
  return static_cast<std::size_t>(i) < names_.size() ? names_[i] : stmt_.column_name(i);
}

db::DbError Row::invalid_type(int i) const {
  return db::DbError::sqlite(fmt::format("Invalid column type {} at index: {}, name: {}",
                                         storage_class_name(stmt_.column_type(i)), i, name_of(i)));
}

db::DbResult<std::string> Row::text(int i) const {
  // The type is asked before the text, because SQLite would convert a number to text on request
  // and its reported type would then be undefined.
  if (stmt_.column_type(i) != SQLITE_TEXT) return std::unexpected(invalid_type(i));
  std::string s = stmt_.get_text(i);
  // SQLite stores TEXT without checking its encoding, so malformed bytes can come back from a
  // column of the right class.
  if (!platform::is_valid_utf8(s)) {
    return std::unexpected(
        db::DbError::sqlite(fmt::format("Invalid UTF-8 text at index: {}, name: {}", i, name_of(i))));
  }
  return s;
}

db::DbResult<std::optional<std::string>> Row::opt_text(int i) const {
  // Only NULL gives an empty optional; an empty string stays a present value, and a wrong class is
  // still an error.
  if (stmt_.column_type(i) == SQLITE_NULL) return std::optional<std::string>{};
  auto t = TRY(text(i));
  return std::optional<std::string>(std::move(t));
}

db::DbResult<std::int64_t> Row::integer(int i) const {
  if (stmt_.column_type(i) != SQLITE_INTEGER) return std::unexpected(invalid_type(i));
  return stmt_.get_int64(i);
}

db::DbResult<std::optional<std::int64_t>> Row::opt_integer(int i) const {
  if (stmt_.column_type(i) == SQLITE_NULL) return std::optional<std::int64_t>{};
  if (stmt_.column_type(i) != SQLITE_INTEGER) return std::unexpected(invalid_type(i));
  return std::optional<std::int64_t>(stmt_.get_int64(i));
}

db::DbResult<double> Row::real(int i) const {
  int t = stmt_.column_type(i);
  if (t == SQLITE_FLOAT) return stmt_.get_double(i);
  // Above 2^53 a double no longer holds every integer, so low digits can be lost.
  if (t == SQLITE_INTEGER) return static_cast<double>(stmt_.get_int64(i));
  return std::unexpected(invalid_type(i));
}

db::DbResult<std::optional<double>> Row::opt_real(int i) const {
  if (stmt_.column_type(i) == SQLITE_NULL) return std::optional<double>{};
  auto v = TRY(real(i));
  return std::optional<double>(v);
}

db::DbResult<bool> Row::flag(int i) const {
  auto v = TRY(integer(i));
  // A stored 2 is false here but true in boolean; NULL is an error in both.
  return v == 1;
}

db::DbResult<bool> Row::boolean(int i) const {
  auto v = TRY(integer(i));
  return v != 0;
}

int Row::index_of(std::string_view name) const {
  if (names_.empty()) {
    const int count = stmt_.column_count();
    names_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      std::string_view n = stmt_.column_name(i);
      for (std::string_view earlier : names_) {
        // One repeated name turns the shortcut off for this Row: with id, name, ID, a request for
        // id after name would otherwise hit the third column instead of the first.
        if (earlier.size() == n.size() && platform::ascii_iequals(earlier, n)) distinct_ = false;
      }
      names_.push_back(n);
    }
  }
  // Readers mostly ask for the columns in the statement's order: the column
  // after the last one found is tried first, which is the first match when
  // no two names are the same.
  if (distinct_ && next_ < names_.size() && names_[next_].size() == name.size() &&
      (names_[next_] == name || platform::ascii_iequals(names_[next_], name))) {
    return static_cast<int>(next_++);
  }
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (platform::ascii_iequals(names_[i], name)) {
      // After the last column this equals the number of names, so the shortcut's bound check fails
      // and the next lookup scans from the start. A name not found leaves the position as it was.
      next_ = i + 1;
      return static_cast<int>(i);
    }
  }
  return -1;
}

db::DbResult<int> Row::column(std::string_view name) const {
  int i = index_of(name);
  // Turns -1 into an error here, so the reads by index never receive it from a name lookup.
  if (i < 0) return std::unexpected(db::DbError::sqlite(fmt::format("Invalid column name: {}", name)));
  return i;
}

db::DbResult<std::string> Row::text(std::string_view name) const {
  auto i = TRY(column(name));
  return text(i);
}

db::DbResult<std::optional<std::string>> Row::opt_text(std::string_view name) const {
  auto i = TRY(column(name));
  return opt_text(i);
}

db::DbResult<std::int64_t> Row::integer(std::string_view name) const {
  auto i = TRY(column(name));
  return integer(i);
}

db::DbResult<std::optional<std::int64_t>> Row::opt_integer(std::string_view name) const {
  auto i = TRY(column(name));
  return opt_integer(i);
}

}  // namespace pelvaro::queries
