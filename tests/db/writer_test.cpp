#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "db/database.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "db/wal_bound.hpp"
#include "support/db_fixture.hpp"
#include "support/eventually.hpp"

namespace pelvaro::db {
namespace {

using namespace std::chrono_literals;
using test::DbFixture;

class WriterTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    exec("CREATE TABLE IF NOT EXISTS t (n INTEGER, who TEXT)");
  }
  DbResult<void> insert(std::int64_t n, std::string who = {}) {
    return state().write([n, who](Connection& c) -> DbResult<void> {
      auto st = c.prepare_cached("INSERT INTO t (n, who) VALUES (?1, ?2)");
      if (!st) return std::unexpected(st.error());
      if (auto r = st->bind_all(n, who); !r) return r;
      return st->run();
    });
  }
  // Holds the writer busy until the returned promise is set.
  std::promise<void> block_writer() {
    std::promise<void> release;
    auto gate = release.get_future().share();
    std::promise<void> running;
    auto started = running.get_future();
    state().writer.send([gate, running = std::move(running)](Connection&) mutable {
      running.set_value();
      gate.wait();
    });
    started.wait();
    return release;
  }
};

TEST_F(WriterTest, JobsRunInSubmissionOrderUnderContention) {
  constexpr int kThreads = 8, kPerThread = 50;
  std::mutex order_mu;
  std::vector<std::int64_t> submitted;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        std::int64_t n = t * 1000 + i;
        // Record the order in which jobs enter the queue: the lock covers the send.
        std::promise<DbResult<void>> reply;
        auto fut = reply.get_future();
        {
          std::lock_guard lock(order_mu);
          submitted.push_back(n);
          state().writer.send([n, reply = std::move(reply)](Connection& c) mutable {
            auto st = c.prepare_cached("INSERT INTO t (n) VALUES (?1)");
            if (!st) return reply.set_value(std::unexpected(st.error()));
            auto bound = st->bind_all(n);
            reply.set_value(bound ? st->run() : bound);
          });
        }
        ASSERT_TRUE(fut.get());
      }
    });
  }
  for (auto& th : threads) th.join();
  auto conn = inspect();
  auto st = conn.prepare("SELECT n FROM t ORDER BY rowid");
  ASSERT_TRUE(st);
  std::vector<std::int64_t> stored;
  while (st->step().value_or(false)) stored.push_back(st->get_int64(0));
  EXPECT_EQ(stored, submitted);
}

TEST_F(WriterTest, SubmitterBeyondCapacityWaitsThenAllRunInOrder) {
  auto release = block_writer();
  // Fill the queue to its 500 jobs while the writer is held.
  std::vector<std::future<DbResult<void>>> first;
  for (int i = 0; i < 500; ++i) {
    first.push_back(std::async(std::launch::async, [&, i] { return insert(i); }));
    while (state().writer.queue()->size() < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
  }
  std::atomic<bool> admitted{false};
  auto late = std::async(std::launch::async, [&] {
    auto r = insert(500);
    admitted = true;
    return r;
  });
  while (state().writer.queue()->waiting_senders() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(state().writer.queue()->size(), 500u);
  EXPECT_FALSE(admitted.load());
  release.set_value();
  for (auto& f : first) ASSERT_TRUE(f.get());
  ASSERT_TRUE(late.get());
  EXPECT_EQ(query_int("SELECT count(*) FROM t"), 501);
  EXPECT_EQ(query_int("SELECT n FROM t ORDER BY rowid DESC LIMIT 1"), 500);
  EXPECT_EQ(query_int("SELECT count(*) FROM (SELECT n, rowid - (SELECT min(rowid) FROM t) AS pos FROM t) WHERE n != pos"), 0);
}

TEST_F(WriterTest, DroppedReplyStillCommits) {
  auto release = block_writer();
  {
    // The submitter gives up before its job ran: the job must still commit.
    auto fut = std::async(std::launch::async, [&] { return insert(7, "gone"); });
    release.set_value();
    (void)fut;  // destructor waits, but the reply is simply dropped by the caller
  }
  std::promise<void> never_read;
  state().writer.send([](Connection& c) { (void)c.exec("INSERT INTO t (n, who) VALUES (8, 'unheard')"); });
  ASSERT_TRUE(insert(9));
  EXPECT_EQ(query_int("SELECT count(*) FROM t WHERE n IN (7, 8, 9)"), 3);
}

TEST_F(WriterTest, FailingAndThrowingJobsLeaveTheWriterServing) {
  auto failed = state().write([](Connection& c) -> DbResult<int> {
    auto tx = Transaction::begin(c);
    if (!tx) return std::unexpected(tx.error());
    (void)c.exec("INSERT INTO t (n) VALUES (1)");
    return std::unexpected(DbError::validation("tutar sıfırdan büyük olmalı"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "Doğrulama Hatası: tutar sıfırdan büyük olmalı");

  auto thrown = state().write([](Connection& c) -> DbResult<int> {
    (void)c.exec("BEGIN; INSERT INTO t (n) VALUES (2)");
    throw std::runtime_error("boom");
  });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error().kind, DbErrorKind::Internal);

  ASSERT_TRUE(insert(3));
  // Neither half-done job left a row behind.
  EXPECT_EQ(query_int("SELECT group_concat(n) FROM t"), 3);
}

TEST_F(WriterTest, ClosedQueueAndLostReplyTexts) {
  // A job that is dropped without running closes its reply channel.
  auto queue = state().writer.queue();
  auto release = block_writer();
  auto pending = std::async(std::launch::async, [&] { return insert(1); });
  while (queue->size() == 0) std::this_thread::sleep_for(1ms);
  queue->close_receiver();
  release.set_value();
  auto lost = pending.get();
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().display(), "Kanal İletişim Hatası: Writer actor yanıt kanalı kapandı: channel closed");

  auto closed = insert(2);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().display(), "Kanal İletişim Hatası: Writer görev kuyruğuna eklenemedi: channel closed");
}

TEST_F(WriterTest, ReadersNeverSeeAHalfDoneJob) {
  std::promise<void> inside;
  auto in_job = inside.get_future();
  std::promise<void> go_on;
  auto proceed = go_on.get_future().share();
  auto job = std::async(std::launch::async, [&] {
    return state().write([&](Connection& c) -> DbResult<void> {
      auto tx = TRY(Transaction::begin(c));
      TRY_VOID(c.exec("INSERT INTO t (n) VALUES (1); INSERT INTO t (n) VALUES (2)"));
      inside.set_value();
      proceed.wait();
      return tx.commit();
    });
  });
  in_job.wait();
  {
    auto conn = state().read();
    ASSERT_TRUE(conn);
    auto st = conn->get().prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(st && st->step().value_or(false));
    EXPECT_EQ(st->get_int64(0), 0);
  }
  go_on.set_value();
  ASSERT_TRUE(job.get());
  EXPECT_EQ(query_int("SELECT count(*) FROM t"), 2);
}

// Where a job ran, seen from the thread that submitted it.
struct JobSeat {
  std::thread::id caller;
  std::thread::id job;
};

// A caller that runs its own writer jobs, with the writer idle, runs its job
// itself; any other caller's job runs on the writer's own thread.
TEST_F(WriterTest, AnIdleWriterLeavesTheJobToACallerThatRunsItsOwn) {
  auto submit = [&](bool own) {
    JobSeat seat;
    std::thread([&] {
      run_own_writer_jobs(own);
      seat.caller = std::this_thread::get_id();
      auto r = state().write([&](Connection& c) -> DbResult<void> {
        seat.job = std::this_thread::get_id();
        return c.exec(own ? "INSERT INTO t (n, who) VALUES (1, 'own')" : "INSERT INTO t (n, who) VALUES (1, 'handed')");
      });
      EXPECT_TRUE(r);
    }).join();
    return seat;
  };
  const JobSeat handed = submit(false), own = submit(true), handed_again = submit(false);
  EXPECT_NE(handed.job, handed.caller);
  EXPECT_EQ(handed_again.job, handed.job);  // the writer thread's
  EXPECT_EQ(own.job, own.caller);
  EXPECT_NE(own.job, handed.job);
  EXPECT_EQ(query_text("SELECT group_concat(who) FROM (SELECT who FROM t ORDER BY rowid)"), "handed,own,handed");
}

// A caller that runs its own jobs while the writer is busy and jobs wait
// does not go first: its job joins the queue and the writer thread runs it
// in its turn.
TEST_F(WriterTest, ACallerThatRunsItsOwnJobsTakesItsTurnBehindWaitingJobs) {
  auto queue = state().writer.queue();
  auto release = block_writer();
  auto queued = std::async(std::launch::async, [&] { return insert(1, "queued"); });
  while (queue->size() < 1) std::this_thread::sleep_for(1ms);
  JobSeat seat;
  auto own = std::async(std::launch::async, [&] {
    run_own_writer_jobs(true);
    seat.caller = std::this_thread::get_id();
    return state().write([&](Connection& c) -> DbResult<void> {
      seat.job = std::this_thread::get_id();
      return c.exec("INSERT INTO t (n, who) VALUES (2, 'own')");
    });
  });
  while (queue->size() < 2) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(query_int("SELECT count(*) FROM t"), 0);
  release.set_value();
  ASSERT_TRUE(queued.get());
  ASSERT_TRUE(own.get());
  EXPECT_NE(seat.job, seat.caller);
  EXPECT_EQ(query_text("SELECT group_concat(who) FROM (SELECT who FROM t ORDER BY rowid)"), "queued,own");
  // With the writer idle again, the same kind of caller runs its job itself.
  std::thread::id caller, ran;
  std::thread([&] {
    run_own_writer_jobs(true);
    caller = std::this_thread::get_id();
    EXPECT_TRUE(state().write([&](Connection&) -> DbResult<void> {
      ran = std::this_thread::get_id();
      return {};
    }));
  }).join();
  EXPECT_EQ(ran, caller);
}

// Jobs run one at a time however many callers run their own: no two jobs
// ever overlap on the writer's connection, and every row goes in.
TEST_F(WriterTest, JobsNeverOverlapWhenCallersRunTheirOwn) {
  constexpr int kThreads = 8, kPerThread = 100;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      run_own_writer_jobs(t % 2 == 0);
      for (int i = 0; i < kPerThread; ++i) {
        auto r = state().write([&, n = t * 1000 + i](Connection& c) -> DbResult<void> {
          if (inside.fetch_add(1) != 0) overlapped = true;
          auto st = TRY(c.prepare_cached("INSERT INTO t (n) VALUES (?1)"));
          TRY_VOID(st.bind_all(n));
          auto done = st.run();
          inside.fetch_sub(1);
          return done;
        });
        EXPECT_TRUE(r);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(query_int("SELECT count(DISTINCT n) FROM t"), kThreads * kPerThread);
}

// Bytes a thread of this process has written (its "wchar"), the thread
// found by its task file: "thread-self" or a task's folder.
std::optional<std::int64_t> written_bytes(const std::filesystem::path& task) {
  std::ifstream io(task / "io");
  for (std::string line; std::getline(io, line);) {
    if (line.rfind("wchar: ", 0) == 0) return std::stoll(line.substr(7));
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> task_named(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return task.path();
  }
  return std::nullopt;
}

// A commit past kWalPassivePages WAL pages leaves the copy into the
// database to the checkpoint thread: the committing threads (the caller,
// and the writer thread for a job that came while a checkpoint had the
// writer's turn) write their WAL pages only, the checkpoint thread the
// database's, and closing leaves no -wal file.
TEST_F(WriterTest, CommitsLeaveTheCheckpointToAThreadOfItsOwn) {
  if (!written_bytes("/proc/thread-self")) GTEST_SKIP() << "no per-thread I/O counts here";
  constexpr int kCommits = kWalPassivePages / 64 + 8;
  constexpr std::int64_t kBlob = 256 * 1024;  // 64 pages a commit, 512 past the threshold
  exec("CREATE TABLE blobs (b BLOB)");
  const auto writer = task_named("pelvaro-db-writ");  // the name as the kernel keeps it
  ASSERT_TRUE(writer);
  const std::int64_t writer_before = written_bytes(*writer).value_or(0);
  std::int64_t committer = -1;
  std::thread([&] {
    run_own_writer_jobs(true);
    const auto before = written_bytes("/proc/thread-self");
    for (int i = 0; i < kCommits; ++i) {
      auto r = state().write([](Connection& c) { return c.exec("INSERT INTO blobs VALUES (randomblob(262144))"); });
      ASSERT_TRUE(r) << r.error().debug();
    }
    committer = *written_bytes("/proc/thread-self") - *before;
  }).join();
  committer += written_bytes(*writer).value_or(0) - writer_before;
  // Each commit wrote itself once to the WAL (with frame headers and a
  // page or two of the table), not a checkpoint's copy as well.
  EXPECT_GE(committer, kCommits * kBlob);
  EXPECT_LT(committer, kCommits * kBlob * 5 / 4);
  // The copy, of kWalPassivePages pages at least, is the checkpoint thread's.
  const auto checkpointer = task_named("pelvaro-db-ckpt");
  ASSERT_TRUE(checkpointer);
  EXPECT_TRUE(test::eventually([&] { return written_bytes(*checkpointer).value_or(0) >= kWalPassivePages * 4096; },
                               std::chrono::seconds(10)));
  db_->close();
  db_.reset();
  EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
  EXPECT_EQ(query_int("SELECT count(*) FROM blobs WHERE length(b) = 262144"), kCommits);
}

// Sales that follow one another, each a few milliseconds long, keep the
// WAL at about kWalPassivePages pages: each checkpoint leaves all of it
// copied for the next job, which starts it again from its first page and
// writes over pages the file already has. Were the pages that commits add
// beside a copy left uncopied, each job would begin with the WAL not all
// copied and it would grow to kWalTruncateBytes between two TRUNCATEs.
TEST_F(WriterTest, SalesOneAfterAnotherWriteOverTheWalInsteadOfGrowingIt) {
  exec("CREATE TABLE blobs (b BLOB)");
  constexpr int kPagesACommit = 16;
  constexpr int kCommits = 3 * kWalTruncateBytes / (kPagesACommit * 4096) / 2;  // 1,5 bounds' worth
  std::uintmax_t largest = 0;
  for (int i = 0; i < kCommits; ++i) {
    ASSERT_TRUE(state().write([](Connection& c) -> DbResult<void> {
      auto tx = TRY(Transaction::begin(c));
      TRY_VOID(c.exec("INSERT INTO blobs VALUES (randomblob(65000))"));
      std::this_thread::sleep_for(3ms);
      return tx.commit();
    }));
    std::error_code ec;
    largest = std::max(largest, std::filesystem::file_size(path_ + "-wal", ec));
  }
  EXPECT_GT(largest, static_cast<std::uintmax_t>(kWalPassivePages) * 4096);
  EXPECT_LT(largest, static_cast<std::uintmax_t>(kWalTruncateBytes) * 3 / 4);
  EXPECT_EQ(query_int("SELECT count(*) FROM blobs"), kCommits);
}

// A checkpoint starts in the writer's turn: while a job runs, even one that
// has just committed past kWalPassivePages WAL pages and goes on working, the
// checkpoint thread writes nothing; once the job ends it copies the WAL.
TEST_F(WriterTest, ACheckpointStartsOnlyWhereNoJobRuns) {
  if (!written_bytes("/proc/thread-self")) GTEST_SKIP() << "no per-thread I/O counts here";
  exec("CREATE TABLE blobs (b BLOB)");
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::promise<void> committed;
  auto done = committed.get_future();
  state().writer.send([gate, &committed](Connection& c) {
    // Past the threshold in one commit, then the job goes on.
    auto r = c.exec(
        "BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kWalPassivePages + 100) + ") INSERT INTO blobs SELECT randomblob(4096) FROM n; COMMIT");
    EXPECT_TRUE(r) << (r ? "" : r.error().debug());
    committed.set_value();
    gate.wait();
  });
  done.wait();
  // That commit started the checkpoint thread, which waits for its turn.
  std::optional<std::filesystem::path> checkpointer;
  ASSERT_TRUE(test::eventually([&] { return (checkpointer = task_named("pelvaro-db-ckpt")).has_value(); },
                               std::chrono::seconds(5)));
  const std::int64_t before = written_bytes(*checkpointer).value_or(0);
  EXPECT_EQ(before, 0);
  // Longer than the checkpoint's patience with a busy writer.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(written_bytes(*checkpointer).value_or(0), before);
  release.set_value();
  EXPECT_TRUE(test::eventually([&] { return written_bytes(*checkpointer).value_or(0) - before >= kWalPassivePages * 4096; },
                               std::chrono::seconds(10)));
  EXPECT_TRUE(insert(1));
}

// A reader that keeps the WAL past its bound (a long read begun before the
// commits) never has the checkpoint hold the writer: all the while another
// connection finds the write lock free whenever it asks, without waiting,
// and once the reader ends the WAL is emptied without a further commit.
TEST_F(WriterTest, AReaderKeepingTheWalNeverHoldsTheWriter) {
  exec("CREATE TABLE blobs (b BLOB)");
  ASSERT_TRUE(insert(1));
  auto reader = Connection::open(path_);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->exec("BEGIN; SELECT count(*) FROM t;"));
  auto probe = Connection::open(path_);
  ASSERT_TRUE(probe);
  LockWait::remove(probe->raw());
  // 20 MB in 1 MB commits: past the bound, none of it copyable.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(state().write([](Connection& c) { return c.exec("INSERT INTO blobs VALUES (zeroblob(1048576))"); }));
  }
  ASSERT_TRUE(test::eventually([&] { return task_named("pelvaro-db-ckpt").has_value(); }, std::chrono::seconds(5)));
  int asked = 0;
  int refused = 0;
  // Several of the checkpoint's tries again.
  for (const auto until = std::chrono::steady_clock::now() + 600ms; std::chrono::steady_clock::now() < until;) {
    ++asked;
    if (probe->exec("BEGIN IMMEDIATE")) {
      ASSERT_TRUE(probe->exec("COMMIT"));
    } else {
      ++refused;
    }
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GT(asked, 50);
  EXPECT_EQ(refused, 0);
  EXPECT_GT(std::filesystem::file_size(path_ + "-wal"), static_cast<std::uintmax_t>(kWalTruncateBytes));
  ASSERT_TRUE(reader->exec("COMMIT"));
  EXPECT_TRUE(test::eventually(
      [&] {
        std::error_code ec;
        return std::filesystem::file_size(path_ + "-wal", ec) < static_cast<std::uintmax_t>(kWalTruncateBytes);
      },
      std::chrono::seconds(10)));
  EXPECT_TRUE(insert(2));
  EXPECT_EQ(query_int("SELECT count(*) FROM blobs"), 20);
}

}  // namespace
}  // namespace pelvaro::db
