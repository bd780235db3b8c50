#include "db/wal_bound.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>

namespace pelvaro::db {

namespace {

// SQLite's own automatic checkpoint threshold, in pages.
constexpr int kPassiveFrames = 1000;
// How long the TRUNCATE checkpoint waits for each lock readers hold, and
// how long after it gave up the next try comes (so that a long read slows
// one commit, not every commit while it runs).
constexpr std::chrono::milliseconds kWalReaderWait{50};
constexpr std::chrono::milliseconds kWalRetryPause{50};

std::int64_t wal_file_bytes(sqlite3* db, const char* schema) {
  const char* file = sqlite3_db_filename(db, schema);
  if (file == nullptr || *file == '\0') return 0;
  const char* wal = sqlite3_filename_wal(file);
  struct stat st {};
  if (wal == nullptr || ::stat(wal, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

int after_commit(void* lock_wait, sqlite3* db, const char* schema, int frames) {
  // When the last try on this connection gave up: kept with its busy
  // handler, as jobs on it may run on more than one thread.
  thread_local std::chrono::steady_clock::time_point unhandled_gave_up{};
  std::chrono::steady_clock::time_point& gave_up =
      lock_wait != nullptr ? static_cast<LockWait*>(lock_wait)->checkpoint_gave_up : unhandled_gave_up;
  const auto now = std::chrono::steady_clock::now();
  if (wal_file_bytes(db, schema) > kWalTruncateBytes && now - gave_up >= kWalRetryPause) {
    // A moment's wait, not the lock wait: readers that started before the
    // last commits end (new ones read past the WAL once it is all copied),
    // while a long read makes it give up, after copying what it could, rather
    // than hold up the next sale; the next commit tries again.
    LockWait brief(kWalReaderWait);
    brief.install(db);
    const int rc = sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    gave_up = rc == SQLITE_OK ? std::chrono::steady_clock::time_point{} : std::chrono::steady_clock::now();
    LockWait::remove(db);
    if (lock_wait != nullptr) static_cast<LockWait*>(lock_wait)->install(db);
  } else if (frames >= kPassiveFrames) {
    // Below the bound, or waiting to try again: as SQLite's own.
    (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
  return SQLITE_OK;
}

}  // namespace

void keep_wal_bounded(Connection& conn) { sqlite3_wal_hook(conn.raw(), after_commit, conn.lock_wait()); }

bool wal_past_bound(const std::string& path) {
  struct stat st {};
  return ::stat((path + "-wal").c_str(), &st) == 0 && static_cast<std::int64_t>(st.st_size) > kWalTruncateBytes;
}

bool truncate_wal_now(Connection& conn) {
  LockWait::remove(conn.raw());
  const int rc = sqlite3_wal_checkpoint_v2(conn.raw(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (LockWait* wait = conn.lock_wait()) wait->install(conn.raw());
  return rc == SQLITE_OK;
}

}  // namespace pelvaro::db
