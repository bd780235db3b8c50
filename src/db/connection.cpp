#include "db/connection.hpp"

#include <utility>

#include "db/open_failure.hpp"

namespace pelvaro::db {

namespace {

// Before SQLite's first use: no memory statistics (nothing reads them), so
// its allocations take no global lock. Too late once SQLite has started,
// which changes nothing but the speed.
void configure_sqlite_once() {
  static const bool configured = [] {
    (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

}  // namespace

DbResult<Connection> Connection::open(const std::string& path, int flags, const char* vfs) {
  configure_sqlite_once();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, vfs);
  if (rc != SQLITE_OK) {
    DbError err = DbError::sqlite(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc),
                                  raw ? sqlite3_extended_errcode(raw) : rc);
    sqlite3_close_v2(raw);
    return std::unexpected(std::move(err));
  }
  sqlite3_extended_result_codes(raw, 1);
  Connection conn;
  conn.db_ = raw;
  // Set before the first pragma so a briefly locked file does not fail the open.
  conn.lock_wait_ = std::make_unique<LockWait>();
  conn.lock_wait_->install(raw);
  return conn;
}

Connection::Connection(Connection&& other) noexcept { *this = std::move(other); }

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    other.cache_.clear();
    idle_count_ = std::exchange(other.idle_count_, 0);
    lock_wait_ = std::move(other.lock_wait_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  for (auto& [sql, slot] : cache_) {
    for (sqlite3_stmt* stmt : slot.idle) sqlite3_finalize(stmt);
  }
  cache_.clear();
  idle_count_ = 0;
  if (db_) {
    // A statement still out keeps the handle alive past this call: it must
    // not call into the wait freed below.
    LockWait::remove(db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  lock_wait_.reset();
}

DbError Connection::last_error(int rc) const {
  if (!db_) return DbError::sqlite(sqlite3_errstr(rc), rc);
  return sqlite_failure(db_, sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

DbResult<void> Connection::exec(std::string_view sql) {
  std::string text(sql);
  char* errmsg = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &errmsg);
  if (rc != SQLITE_OK) {
    DbError err = sqlite_failure(db_, errmsg ? errmsg : sqlite3_errstr(rc), sqlite3_extended_errcode(db_));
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
  return Statement(stmt, this);
}

DbResult<Statement> Connection::prepare_cached(std::string_view sql, const char** tail) {
  if (tail) *tail = nullptr;
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    if (cache_.size() >= kStatementTextCap) {
      std::erase_if(cache_, [](const auto& entry) { return entry.second.in_use == 0 && entry.second.idle.empty(); });
    }
    it = cache_.emplace(std::string(sql), StatementSlot{}).first;
  }
  StatementSlot* slot = &it->second;
  if (!slot->idle.empty()) {
    sqlite3_stmt* stmt = slot->idle.back();
    slot->idle.pop_back();
    --idle_count_;
    ++slot->in_use;
    return Statement(stmt, this, slot);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, tail);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  if (!stmt) return std::unexpected(DbError::sqlite("boş SQL ifadesi"));
  ++slot->in_use;
  return Statement(stmt, this, slot);
}

void Connection::give_back(sqlite3_stmt* stmt, StatementSlot* slot) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // Texts built at run time (filters, paging) would otherwise grow the cache
  // without end: past the cap a statement is finalized instead.
  if (!db_) {
    sqlite3_finalize(stmt);
    return;
  }
  --slot->in_use;
  if (idle_count_ >= kStatementCacheCap) {
    sqlite3_finalize(stmt);
    return;
  }
  slot->idle.push_back(stmt);
  ++idle_count_;
}

}  // namespace pelvaro::db
