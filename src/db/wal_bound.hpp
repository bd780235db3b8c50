#pragma once
// Keeps the writer's WAL file bounded while readers come and go, without a
// sale paying for it. SQLite's automatic checkpoint is off on the writer's
// connection; each commit only tells a checkpoint thread how many pages the
// WAL holds. That thread, with a connection of its own to the file, copies
// the WAL back into the database (PASSIVE) once it holds kWalPassivePages, and
// once the -wal file passes kWalTruncateBytes empties it (TRUNCATE) as soon
// as all of it is copied and no reader holds it: first without waiting at
// all, and when readers kept it, again a little later with a wait of a
// couple of milliseconds for them to leave.
//
// A checkpoint never holds the writer behind a reader. It starts where the
// writer is idle (WriterQueue::wait_for_turn), so that its writes and its
// flush of the database file seldom meet a sale's commit, but a job that
// comes meanwhile runs beside the PASSIVE copy, which takes no lock a job
// needs. A reader that still needs frames (a long read began before them)
// is never waited for: the copy is tried again later. Only the TRUNCATE
// takes the write lock, in the writer's turn, and only once the copy is
// complete: it then copies what the commits since added and waits at most
// the short reader wait. Below the bound a complete copy is likewise
// followed in the writer's turn by a copy of the few pages the commits
// beside it added, so that the next job finds all of the WAL copied and
// starts it again from its first page, as SQLite's own checkpoint in the
// commit would. Otherwise the WAL would grow to the bound between two
// TRUNCATEs, every commit's pages would be pages the file system has to
// add to the file, and on a real disk each commit's flush would cost
// several times the flush of pages written over.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "db/connection.hpp"
#include "db/pragmas.hpp"
#include "db/writer_queue.hpp"

namespace pelvaro::db {

inline constexpr std::int64_t kWalTruncateBytes = 16 * 1024 * 1024;
// The WAL's pages that call for a PASSIVE checkpoint: SQLite's own
// threshold. Larger ones copy less in all but make the sale that comes
// during one wait longer (on a crowded machine, past 50 ms).
inline constexpr int kWalPassivePages = 1000;

class WalCheckpointer {
 public:
  // The thread starts at the first commit that calls for a checkpoint (a
  // one-shot call that writes little starts none), and its connection opens
  // at its first checkpoint.
  // Its checkpoints take turns with the jobs of `queue`.
  WalCheckpointer(std::string path, Durability durability, std::shared_ptr<WriterQueue> queue);
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;
  ~WalCheckpointer();

  // From the writer's commit: the WAL holds `frames` pages. Never blocks.
  // Only the pages that no checkpoint has copied yet count, so that a WAL
  // that did not start again from its first page (a reader held it) calls
  // for the next copy only once that many more have come, not at every
  // commit (a copy of its few pages, with two flushes).
  void commit_seen(int frames);
  // Ends the thread after a last TRUNCATE, so that the writer's close
  // leaves no -wal file; commits seen afterwards are ignored.
  void stop();

 private:
  void run();
  void checkpoint();
  // A WAL of `frames` pages, `copied` of them copied, calls for a
  // checkpoint: enough new pages, or a file past the bound however few of
  // its pages are new (a copy beside a long import's chunks left it there).
  bool due(int frames, int copied) const;
  // A PASSIVE checkpoint on the thread's connection; SQLite's result.
  int passive_checkpoint(sqlite3* db, int& in_wal, int& copied);
  void sleep_until_told(std::optional<std::chrono::milliseconds> at_most);

  const std::string path_;
  const Durability durability_;
  const std::shared_ptr<WriterQueue> queue_;
  std::optional<Connection> conn_;  // the thread's own, never the writer's
  // Set by a commit (and by stop), taken by the thread; a futex word.
  std::atomic<std::uint32_t> told_{0};
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> stopping_{false};
  // The WAL's pages the last checkpoint left copied (set by the thread), or
  // 0 once a commit saw the WAL start again (by the writer).
  std::atomic<int> copied_frames_{0};
  // The WAL's pages at the last commit.
  std::atomic<int> frames_{0};
  // The WAL's pages past which its file passes kWalTruncateBytes; known
  // once the thread's connection has read the page size.
  std::atomic<int> bound_frames_{std::numeric_limits<int>::max()};
  // When the last TRUNCATE past the bound gave up; none when it did not.
  std::optional<std::chrono::steady_clock::time_point> truncate_gave_up_;
  std::thread thread_;
};

// Installed on the writer's connection: its commits go to `checkpointer`,
// which must outlive the connection's commits; other connections keep
// SQLite's own checkpoint.
void keep_wal_bounded(Connection& conn, WalCheckpointer& checkpointer);

// For readers that can pause (the local API's): the -wal file of the
// database at `path` is past kWalTruncateBytes.
bool wal_past_bound(const std::string& path);
// A TRUNCATE checkpoint on `conn` that waits for no lock, run where none of
// the caller's reads is open, once a PASSIVE one has copied all of the WAL
// (the write lock is then held for the truncation alone); true when the WAL
// was emptied.
bool truncate_wal_now(Connection& conn);

}  // namespace pelvaro::db
