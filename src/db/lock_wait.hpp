#pragma once
// How a connection waits for a lock that another connection or process holds
// (the write lock at BEGIN IMMEDIATE, a checkpoint's lock): it tries again
// about every millisecond until the lock is free or the wait has lasted its
// limit, and then the statement fails with SQLITE_BUSY ("database is
// locked"), as it would with SQLite's own busy timeout of the same length.
// SQLite's own handler sleeps in growing steps of up to 100 ms, so a waiter
// went on sleeping long after the lock was given back, and sellers in several
// processes took turns at the pace of those steps.
//
// "PRAGMA busy_timeout" and sqlite3_busy_timeout put SQLite's own handler
// back: connections are set up through `Connection::open` only.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>

namespace pelvaro::db {

// How long a statement waits for a lock before it fails.
inline constexpr std::chrono::milliseconds kLockWaitLimit{5000};

class LockWait {
 public:
  explicit LockWait(std::chrono::milliseconds limit = kLockWaitLimit);
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  // Makes this `db`'s busy handler; it must stay where it is until the
  // handler is taken off again (`remove`) or the connection is closed.
  void install(sqlite3* db);
  static void remove(sqlite3* db);

  std::chrono::milliseconds limit() const { return limit_; }

 private:
  static int on_busy(void* self, int tries_before);
  std::chrono::microseconds next_step();

  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point started_{};
  std::uint32_t jitter_;
};

}  // namespace pelvaro::db
