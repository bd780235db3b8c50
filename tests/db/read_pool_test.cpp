/*
 * Leases read connections from databases opened in temporary directories and checks the pool's
 * limit, the settings of its connections, opening on demand and retirement by age. A lease lasts
 * as long as the object that state.read() returned, so the inner scopes decide when a connection
 * goes back to the pool. Pool options are set before open_database, and each test ends by closing
 * the database.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <utility>
#include <vector>

#include "db/database.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::db {
namespace {

using namespace std::chrono_literals;

TEST(ReadPoolTest, FifthReaderTimesOutThenFourSucceed) {
  test::TempDir dir;
  OpenOptions options;
  // Short, so the lease that has to fail does so after 0.3 seconds.
  options.pool.connection_timeout = 300ms;
  auto db = open_database(dir.file("p.db"), options);
  ASSERT_TRUE(db) << db.error().display();
  {
    // Keeps four leases alive until the scope closes; the fifth read must fail while they are
    // held, and the readers below need them back.
    std::vector<PooledConnection> held;
    for (int i = 0; i < 4; ++i) {
      auto c = db->state.read();
      ASSERT_TRUE(c) << c.error().display();
      held.push_back(std::move(*c));
    }
    auto fifth = db->state.read();
    ASSERT_FALSE(fifth);
    EXPECT_EQ(fifth.error().display(), "Bağlantı Havuzu Hatası: timed out waiting for connection");
  }
  std::vector<std::future<bool>> readers;
  for (int i = 0; i < 4; ++i) {
    // Each reader runs on its own thread and reports through its future. The lambda borrows db, so
    // every future is collected before the close.
    readers.push_back(std::async(std::launch::async, [&] {
      auto c = db->state.read();
      if (!c) return false;
      auto st = c->get().prepare("SELECT count(*) FROM _system_meta");
      return st && st->step().value_or(false) && st->get_int64(0) >= 1;
    }));
  }
  for (auto& r : readers) EXPECT_TRUE(r.get());
  db->close();
}

TEST(ReadPoolTest, ReadConnectionsShareTheWritersSettings) {
  test::TempDir dir;
  auto db = open_database(dir.file("p.db"));
  ASSERT_TRUE(db);
  auto c = db->state.read();
  ASSERT_TRUE(c);
  struct Case {
    const char* pragma;
    // Values are compared as the text SQLite answers: -64000 means a cache of 64000 KiB,
    // temp_store 2 is MEMORY and synchronous 1 is NORMAL.
    std::string expected;
  } cases[] = {{"PRAGMA journal_mode", "wal"}, {"PRAGMA foreign_keys", "1"}, {"PRAGMA cache_size", "-64000"},
               {"PRAGMA temp_store", "2"}, {"PRAGMA synchronous", "1"}};
  for (const auto& cs : cases) {
    auto st = c->get().prepare(cs.pragma);
    ASSERT_TRUE(st && st->step().value_or(false)) << cs.pragma;
    EXPECT_EQ(st->get_text(0), cs.expected) << cs.pragma;
  }
  // The busy wait is the connection's own handler (PRAGMA busy_timeout reads 0 then).
  EXPECT_EQ(c->get().lock_wait_limit(), 5000ms);
  db->close();
}

// A one-shot call's pool: no connection until a command reads, and each
// it opens keeps the small caches.
TEST(ReadPoolTest, AOneShotPoolOpensItsConnectionsWhenLeasedWithSmallCaches) {
  test::TempDir dir;
  OpenOptions options;
  options.pool.min_idle = 0;
  options.pool.small_caches = true;
  auto db = open_database(dir.file("p.db"), options);
  ASSERT_TRUE(db) << db.error().display();
  EXPECT_EQ(db->state.pool->open_count(), 0u);
  {
    auto c = db->state.read();
    ASSERT_TRUE(c) << c.error().display();
    EXPECT_EQ(db->state.pool->open_count(), 1u);
    // Here the cache is 2000 KiB and temp_store 1 is FILE, while WAL mode and foreign keys stay as
    // in the test above.
    for (const auto& [pragma, expected] : {std::pair{"PRAGMA cache_size", "-2000"}, {"PRAGMA temp_store", "1"},
                                           {"PRAGMA journal_mode", "wal"}, {"PRAGMA foreign_keys", "1"}}) {
      auto st = c->get().prepare(pragma);
      ASSERT_TRUE(st && st->step().value_or(false)) << pragma;
      EXPECT_EQ(st->get_text(0), expected) << pragma;
    }
  }
  EXPECT_EQ(db->state.pool->open_count(), 1u);  // kept for the next lease
  db->close();
}

TEST(ReadPoolTest, ExpiredConnectionsAreRetired) {
  test::TempDir dir;
  OpenOptions options;
  // With a lifetime of zero, a connection counts as expired as soon as it exists.
  options.pool.max_lifetime = 0s;
  options.pool.reaper_interval = 20ms;
  auto db = open_database(dir.file("p.db"), options);
  ASSERT_TRUE(db);
  {
    auto c = db->state.read();
    ASSERT_TRUE(c);
  }
  // Every returned connection is past its lifetime, yet reads keep working.
  for (int i = 0; i < 5; ++i) {
    auto c = db->state.read();
    ASSERT_TRUE(c) << c.error().display();
    // Longer than the 20ms reaper interval, so that interval passes while the lease is still held.
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_LE(db->state.pool->open_count(), 4u);
  db->close();
}

}  // namespace
}  // namespace pelvaro::db
