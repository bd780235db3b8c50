#include "db/wal_bound.hpp"

#include <linux/futex.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <system_error>

#include "platform/thread_name.hpp"

namespace pelvaro::db {

namespace {

// How long a TRUNCATE that waits waits for the readers still on the WAL
// (it holds the write lock meanwhile, and the writer's turn, so a sale may
// wait as long): short beside the sale's own flush. How long after a
// TRUNCATE gave up, or a reader kept frames from the copy, the next try
// comes. The last one, at the writer's close, waits longer: no sale comes.
constexpr std::chrono::milliseconds kWalReaderWait{2};
constexpr std::chrono::milliseconds kWalRetryPause{50};
constexpr std::chrono::milliseconds kWalCloseWait{50};
// How long a checkpoint waits for the writer to be idle before it starts
// between two jobs.
constexpr std::chrono::milliseconds kTurnPatience{100};
// The most pages a checkpoint copies in the writer's turn after its copy
// beside the jobs: about four sales', a millisecond or two of copying.
constexpr int kCatchUpPages = 256;

std::int64_t wal_file_bytes(sqlite3* db) {
  const char* file = sqlite3_db_filename(db, "main");
  if (file == nullptr || *file == '\0') return 0;
  const char* wal = sqlite3_filename_wal(file);
  struct stat st {};
  if (wal == nullptr || ::stat(wal, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

std::uint32_t* futex_word(std::atomic<std::uint32_t>& word) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  return reinterpret_cast<std::uint32_t*>(&word);
}

void futex_wake(std::atomic<std::uint32_t>& word) {
  (void)::syscall(SYS_futex, futex_word(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps while `word` holds 0, at most `timeout` when given.
void futex_wait_while_zero(std::atomic<std::uint32_t>& word, const struct timespec* timeout) {
  (void)::syscall(SYS_futex, futex_word(word), FUTEX_WAIT_PRIVATE, 0, timeout, nullptr, 0);
}

// A TRUNCATE checkpoint that waits for readers at most `wait` (none: it
// takes the write lock only if it is free and gives up at once if a reader
// holds the WAL); true when the WAL was emptied.
bool truncate_wal(sqlite3* db, std::chrono::milliseconds wait) {
  std::optional<LockWait> brief;
  if (wait.count() > 0) brief.emplace(wait).install(db);
  const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (brief) LockWait::remove(db);
  return rc == SQLITE_OK;
}

int after_commit(void* checkpointer, sqlite3*, const char*, int frames) {
  static_cast<WalCheckpointer*>(checkpointer)->commit_seen(frames);
  return SQLITE_OK;
}

}  // namespace

WalCheckpointer::WalCheckpointer(std::string path, Durability durability, std::shared_ptr<WriterQueue> queue)
    : path_(std::move(path)), durability_(durability), queue_(std::move(queue)) {}

WalCheckpointer::~WalCheckpointer() { stop(); }

void WalCheckpointer::commit_seen(int frames) {
  frames_.store(frames, std::memory_order_relaxed);
  int copied = copied_frames_.load(std::memory_order_relaxed);
  if (frames < copied) {
    // The WAL started again from its first page.
    (void)copied_frames_.compare_exchange_strong(copied, 0, std::memory_order_relaxed);
    copied = 0;
  }
  if (!due(frames, copied) || stopping_.load(std::memory_order_relaxed)) return;
  // The first commit that calls for a checkpoint starts the thread. The
  // writer's jobs take turns, so no two commits come here at once, and
  // stop() comes after the last of them.
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      return;  // tried again at the next commit
    }
  }
  // The thread looks at `told_` after saying it sleeps, and this side at
  // `sleeping_` after telling: one of the two sees the other (both seq_cst),
  // so a tell is never lost, and a thread at work costs the commit no call.
  told_.store(1, std::memory_order_seq_cst);
  if (sleeping_.load(std::memory_order_seq_cst)) futex_wake(told_);
}

void WalCheckpointer::stop() {
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  stopping_.store(true, std::memory_order_seq_cst);
  told_.store(1, std::memory_order_seq_cst);
  futex_wake(told_);
  thread_.join();
}

void WalCheckpointer::sleep_until_told(std::optional<std::chrono::milliseconds> at_most) {
  sleeping_.store(true, std::memory_order_seq_cst);
  if (told_.load(std::memory_order_seq_cst) == 0) {
    struct timespec timeout {};
    if (at_most) {
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*at_most).count();
      timeout.tv_sec = static_cast<std::time_t>(ns / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    futex_wait_while_zero(told_, at_most ? &timeout : nullptr);
  }
  sleeping_.store(false, std::memory_order_relaxed);
  told_.store(0, std::memory_order_seq_cst);
}

void WalCheckpointer::run() {
  platform::set_thread_name("pelvaro-db-ckpt");
  while (!stopping_.load(std::memory_order_seq_cst)) {
    std::optional<std::chrono::milliseconds> retry_in;
    if (truncate_gave_up_) {
      const auto due = *truncate_gave_up_ + kWalRetryPause - std::chrono::steady_clock::now();
      retry_in = std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(due));
    }
    sleep_until_told(retry_in);
    if (stopping_.load(std::memory_order_seq_cst)) break;
    // Once the queue is closed the writer is stopping, and the last
    // checkpoint follows below.
    // A commit that came while the last copy ran may have told again for
    // pages that copy took with it.
    const bool called_for = truncate_gave_up_ || due(frames_.load(std::memory_order_relaxed),
                                                      copied_frames_.load(std::memory_order_relaxed));
    if (called_for && queue_->wait_for_turn(kTurnPatience)) checkpoint();
  }
  // The last one: the writer's close, the last of the file's connections,
  // then finds nothing to copy and removes the -wal file.
  if (conn_) (void)truncate_wal(conn_->raw(), kWalCloseWait);
  conn_.reset();
}

bool WalCheckpointer::due(int frames, int copied) const {
  return frames - copied >= kWalPassivePages || frames >= bound_frames_.load(std::memory_order_relaxed);
}

int WalCheckpointer::passive_checkpoint(sqlite3* db, int& in_wal, int& copied) {
  const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &in_wal, &copied);
  if (rc == SQLITE_OK && copied > 0) copied_frames_.store(copied, std::memory_order_relaxed);
  return rc;
}

void WalCheckpointer::checkpoint() {
  // A connection that SQLite opened read-only (the file was read-only then)
  // stays so: it is opened afresh once commits come again.
  if (conn_ && sqlite3_db_readonly(conn_->raw(), "main") == 1) conn_.reset();
  if (!conn_) {
    auto opened = Connection::open(path_);
    if (!opened || !apply_connection_pragmas(*opened, durability_)) return;
    // It waits for no lock but where a TRUNCATE asks for a short wait.
    LockWait::remove(opened->raw());
    conn_ = std::move(*opened);
    // The page size stays as it is in WAL mode. Each frame is a page and a
    // 24-byte header, after the file's 32-byte header.
    if (auto stmt = conn_->prepare("PRAGMA page_size"); stmt && stmt->step().value_or(false)) {
      const std::int64_t frame_bytes = stmt->get_int64(0) + 24;
      if (frame_bytes > 24) {
        bound_frames_.store(static_cast<int>((kWalTruncateBytes - 32) / frame_bytes + 1), std::memory_order_relaxed);
      }
    }
  }
  sqlite3* db = conn_->raw();
  // PASSIVE copies what no reader still needs; it waits for no reader and
  // takes no lock a job needs, so a job that comes meanwhile runs beside it.
  int in_wal = -1;
  int copied = -1;
  const int rc = passive_checkpoint(db, in_wal, copied);
  const bool all_copied = rc == SQLITE_OK && copied >= in_wal;
  if (wal_file_bytes(db) <= kWalTruncateBytes) {
    truncate_gave_up_.reset();
    // The pages the commits beside the copy added, in the writer's turn,
    // when they are a few sales' worth: the job that waits for them waits
    // about one flush. More (a long import's chunk) are copied beside the
    // jobs again once the WAL has grown by the threshold.
    const bool few_added = frames_.load(std::memory_order_relaxed) - in_wal <= kCatchUpPages;
    if (all_copied && few_added) {
      (void)queue_->run_in_turn([&] { (void)passive_checkpoint(db, in_wal, copied); }, kTurnPatience);
    }
    return;
  }
  // Past the bound. A reader that still needs frames (a long read began
  // before them) keeps the WAL until it ends: tried again a little later,
  // never waited for, as a TRUNCATE would hold the writer meanwhile.
  const auto now = std::chrono::steady_clock::now();
  if (!all_copied) {
    truncate_gave_up_ = now;
    return;
  }
  // All copied: emptied in the writer's turn, at once when no reader holds
  // the WAL; when one did, the next try waits a moment for readers that
  // began before the last commits (new ones read past the WAL, as it is
  // all copied). The TRUNCATE then copies only what commits added since.
  std::chrono::milliseconds wait{0};
  if (truncate_gave_up_) {
    if (now - *truncate_gave_up_ < kWalRetryPause) return;
    wait = kWalReaderWait;
  }
  bool emptied = false;
  (void)queue_->run_in_turn([&] { emptied = truncate_wal(db, wait); }, kTurnPatience);
  if (emptied) {
    truncate_gave_up_.reset();
  } else {
    truncate_gave_up_ = std::chrono::steady_clock::now();
  }
}

void keep_wal_bounded(Connection& conn, WalCheckpointer& checkpointer) {
  // Setting the hook replaces SQLite's automatic checkpoint; turning that
  // off first says so (it would take the hook away again if set later).
  (void)sqlite3_wal_autocheckpoint(conn.raw(), 0);
  sqlite3_wal_hook(conn.raw(), after_commit, &checkpointer);
}

bool wal_past_bound(const std::string& path) {
  struct stat st {};
  return ::stat((path + "-wal").c_str(), &st) == 0 && static_cast<std::int64_t>(st.st_size) > kWalTruncateBytes;
}

bool truncate_wal_now(Connection& conn) {
  LockWait::remove(conn.raw());
  // The copy first, without the write lock: a TRUNCATE holds it while it
  // copies, and a sale would wait for all of a WAL past its bound.
  int in_wal = -1;
  int copied = -1;
  const int rc = sqlite3_wal_checkpoint_v2(conn.raw(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &in_wal, &copied);
  const bool emptied = rc == SQLITE_OK && copied >= in_wal && truncate_wal(conn.raw(), std::chrono::milliseconds(0));
  if (LockWait* wait = conn.lock_wait()) wait->install(conn.raw());
  return emptied;
}

}  // namespace pelvaro::db
