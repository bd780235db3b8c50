/*
 * Carries a prepared statement from binding through stepping to its release, turning SQLite's
 * result codes into DbResult errors. A Statement owns its handle alone: the destructor returns a
 * slotted one to its connection and finalizes any other.
 */
#include "db/statement.hpp"

#include <fmt/format.h>

#include <utility>

#include "db/connection.hpp"
#include "db/open_failure.hpp"
#include "db/try.hpp"

namespace pelvaro::db {

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    this->~Statement();
    // Emptying the source leaves its destructor nothing to release.
    stmt_ = std::exchange(other.stmt_, nullptr);
    owner_ = std::exchange(other.owner_, nullptr);
    slot_ = std::exchange(other.slot_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (slot_ && owner_) {
    owner_->give_back(stmt_, slot_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

void Statement::finalize() {
  if (!stmt_) return;
  // The slot's count is lowered here because give_back, the destructor's path for slotted
  // statements, is skipped.
  if (slot_) --slot_->in_use;
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  slot_ = nullptr;
}

DbResult<void> Statement::check(int rc) {
  if (rc == SQLITE_OK) return {};
  sqlite3* db = sqlite3_db_handle(stmt_);
  return std::unexpected(sqlite_failure(db, sqlite3_errmsg(db), sqlite3_extended_errcode(db)));
}

DbResult<void> Statement::check_parameter_count(int given) const {
  int needed = parameter_count();
  // With two parameters needed, five given reports "Got 3, needed 2", while one given reports "Got
  // 1, needed 2".
  if (given != needed) {
    // Binding stops one past the statement's count when too many are given.
    int got = given > needed ? needed + 1 : given;
    return std::unexpected(DbError::sqlite(
        fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", got, needed)));
  }
  return {};
}

DbResult<void> Statement::bind_null(int index) { return check(sqlite3_bind_null(stmt_, index)); }
DbResult<void> Statement::bind(int index, std::int64_t value) { return check(sqlite3_bind_int64(stmt_, index, value)); }
DbResult<void> Statement::bind(int index, double value) { return check(sqlite3_bind_double(stmt_, index, value)); }
DbResult<void> Statement::bind(int index, std::string_view text) {
  // Empty views may carry a null pointer; SQLite would bind NULL for it.
  const char* data = text.data() ? text.data() : "";
  // SQLite copies the text during the call, so the caller's buffer may go before step.
  return check(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
DbResult<void> Statement::bind_blob(int index, const void* data, std::size_t size) {
  // A null pointer would bind NULL rather than a zero-length blob, so one static byte stands in;
  // null data must therefore come with size 0.
  static const char empty = 0;
  return check(sqlite3_bind_blob64(stmt_, index, data ? data : &empty, size, SQLITE_TRANSIENT));
}

DbResult<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3* db = sqlite3_db_handle(stmt_);
  // The error is read before the reset, since a later SQLite call on the connection may replace
  // it.
  DbError err = sqlite_failure(db, sqlite3_errmsg(db), sqlite3_extended_errcode(db));
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(err));
}

DbResult<void> Statement::run() {
  while (true) {
    auto r = TRY(step());
    if (!r) return {};
  }
}

// Bound values survive a reset, so a rerun needs to bind just those that change.
void Statement::reset() { sqlite3_reset(stmt_); }

std::string Statement::get_text(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  // NULL and empty text both come back as an empty string; is_null tells them apart.
  if (!p) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
}

std::vector<unsigned char> Statement::get_blob(int i) const {
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, i));
  // SQLite gives a null pointer for a zero-length blob as well as for NULL.
  if (!p) return {};
  return std::vector<unsigned char>(p, p + sqlite3_column_bytes(stmt_, i));
}

std::string_view Statement::column_name(int i) const {
  const char* n = sqlite3_column_name(stmt_, i);
  return n ? std::string_view(n) : std::string_view();
}

}  // namespace pelvaro::db
