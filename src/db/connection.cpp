#include "db/connection.hpp"

#include <utility>

namespace pelvaro::db {

DbResult<Connection> Connection::open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    DbError err = DbError::sqlite(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc),
                                  raw ? sqlite3_extended_errcode(raw) : rc);
    sqlite3_close_v2(raw);
    return std::unexpected(std::move(err));
  }
  sqlite3_extended_result_codes(raw, 1);
  // Set before the first pragma so a briefly locked file does not fail the open.
  sqlite3_busy_timeout(raw, 5000);
  Connection conn;
  conn.db_ = raw;
  return conn;
}

Connection::Connection(Connection&& other) noexcept { *this = std::move(other); }

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    other.cache_.clear();
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

DbError Connection::last_error(int rc) const {
  if (!db_) return DbError::sqlite(sqlite3_errstr(rc), rc);
  return DbError::sqlite(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

DbResult<void> Connection::exec(std::string_view sql) {
  std::string text(sql);
  char* errmsg = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &errmsg);
  if (rc != SQLITE_OK) {
    DbError err = DbError::sqlite(errmsg ? errmsg : sqlite3_errstr(rc), sqlite3_extended_errcode(db_));
    sqlite3_free(errmsg);
    return std::unexpected(std::move(err));
  }
  return {};
}

DbResult<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  if (!stmt) return std::unexpected(DbError::sqlite("boş SQL ifadesi"));
  return Statement(stmt, this, false);
}

DbResult<Statement> Connection::prepare_cached(std::string_view sql) {
  std::string key(sql);
  if (auto it = cache_.find(key); it != cache_.end()) {
    sqlite3_stmt* stmt = it->second;
    cache_.erase(it);
    return Statement(stmt, this, true);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  if (!stmt) return std::unexpected(DbError::sqlite("boş SQL ifadesi"));
  return Statement(stmt, this, true);
}

void Connection::give_back(sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (!db_ || cache_.size() >= 256) {
    sqlite3_finalize(stmt);
    return;
  }
  cache_.emplace(sqlite3_sql(stmt), stmt);
}

}  // namespace pelvaro::db
