#pragma once
// An owned SQLite connection with a small cache of prepared statements.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/error.hpp"
#include "db/statement.hpp"

namespace pelvaro::db {

// Read-write, create if missing, URI names, no per-connection mutex (0x8046).
inline constexpr int kDefaultOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

class Connection {
 public:
  [[nodiscard]] static DbResult<Connection> open(const std::string& path, int flags = kDefaultOpenFlags);

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  ~Connection();

  sqlite3* raw() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

  // Runs a batch of statements (no values bound).
  [[nodiscard]] DbResult<void> exec(std::string_view sql);
  // A fresh statement, finalized when dropped.
  [[nodiscard]] DbResult<Statement> prepare(std::string_view sql);
  // A statement from the connection's cache; goes back to it (reset) when dropped.
  [[nodiscard]] DbResult<Statement> prepare_cached(std::string_view sql);

  std::int64_t changes() const { return sqlite3_changes64(db_); }
  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  bool in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

  // The SQLite error of the last failing call on this connection.
  DbError last_error(int rc) const;

  void close();

 private:
  friend class Statement;
  void give_back(sqlite3_stmt* stmt);

  sqlite3* db_ = nullptr;
  std::unordered_multimap<std::string, sqlite3_stmt*> cache_;
};

}  // namespace pelvaro::db
