#pragma once
// An owned SQLite connection with a small cache of prepared statements.
#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/error.hpp"
#include "db/lock_wait.hpp"
#include "db/statement.hpp"

namespace pelvaro::db {

// Read-write, create if missing, URI names, no per-connection mutex (0x8046).
inline constexpr int kDefaultOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// The cached statements of one text: the idle ones, and how many are out.
// A slot with statements out is never erased, so each keeps a pointer to it.
struct StatementSlot {
  std::vector<sqlite3_stmt*> idle;
  std::size_t in_use = 0;
};

// Idle statements a connection keeps at most, and texts it remembers before
// it forgets those with no statement.
inline constexpr std::size_t kStatementCacheCap = 256;
inline constexpr std::size_t kStatementTextCap = 1024;

class Connection {
 public:
  // `vfs`: a VFS's name (SQLite's own when null).
  [[nodiscard]] static DbResult<Connection> open(const std::string& path, int flags = kDefaultOpenFlags,
                                                 const char* vfs = nullptr);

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
  // A statement from the connection's cache, found by its exact text; goes
  // back to it (reset) when dropped. `tail` receives where the first
  // statement of the text ends when the text is prepared afresh, and null
  // when the statement came from the cache (its text was checked then).
  [[nodiscard]] DbResult<Statement> prepare_cached(std::string_view sql, const char** tail = nullptr);

  std::int64_t changes() const { return sqlite3_changes64(db_); }
  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  bool in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }
  // How long a statement waits for a lock another connection holds (LockWait).
  std::chrono::milliseconds lock_wait_limit() const {
    return lock_wait_ ? lock_wait_->limit() : std::chrono::milliseconds(0);
  }
  // The connection's busy handler (it stays where it is while the connection
  // moves); null on a connection that does not wait.
  LockWait* lock_wait() const { return lock_wait_.get(); }

  // The SQLite error of the last failing call on this connection.
  DbError last_error(int rc) const;

  void close();

 private:
  friend class Statement;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  void give_back(sqlite3_stmt* stmt, StatementSlot* slot);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, StatementSlot, TextHash, std::equal_to<>> cache_;
  std::size_t idle_count_ = 0;
  // On the heap: SQLite keeps its address while the connection moves.
  std::unique_ptr<LockWait> lock_wait_;
};

}  // namespace pelvaro::db
