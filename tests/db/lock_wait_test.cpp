#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.hpp"
#include "db/pragmas.hpp"
#include "db/transaction.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::db {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Two connections on one WAL file, each as the program sets one up: the first
// holds the write lock, the second asks for it.
class LockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    holder_ = open();
    ASSERT_TRUE(holder_.exec("CREATE TABLE IF NOT EXISTS t (n INTEGER)"));
  }

  Connection open() const {
    auto c = Connection::open(dir_.file("lock.db"));
    EXPECT_TRUE(c) << c.error().display();
    if (!c) return {};
    EXPECT_TRUE(apply_connection_pragmas(*c));
    return std::move(*c);
  }

  test::TempDir dir_;
  Connection holder_;
};

TEST_F(LockWaitTest, EveryConnectionWaitsFiveSeconds) {
  EXPECT_EQ(holder_.lock_wait_limit(), 5000ms);
  EXPECT_EQ(open().lock_wait_limit(), 5000ms);
}

// SQLite's own busy handler has slept in steps of 100 ms by then, and would
// take the lock up to 100 ms after its release (about 90 ms at 335 ms).
TEST_F(LockWaitTest, WaiterTakesTheLockSoonAfterItIsGivenBack) {
  std::vector<double> lags_ms;
  for (int trial = 0; trial < 3; ++trial) {
    auto held = Transaction::begin(holder_);
    ASSERT_TRUE(held) << held.error().display();
    ASSERT_TRUE(holder_.exec("INSERT INTO t VALUES (1)"));
    std::promise<Clock::time_point> asked;
    auto waiter = std::async(std::launch::async, [&] {
      Connection c = open();
      asked.set_value(Clock::now());
      auto tx = Transaction::begin(c);
      const auto got = Clock::now();
      EXPECT_TRUE(tx) << tx.error().display();
      if (tx) {
        EXPECT_TRUE(tx->commit());
      }
      return got;
    });
    std::this_thread::sleep_until(asked.get_future().get() + 335ms);
    ASSERT_TRUE(held->commit());
    const auto released = Clock::now();
    lags_ms.push_back(std::chrono::duration<double, std::milli>(waiter.get() - released).count());
  }
  std::sort(lags_ms.begin(), lags_ms.end());
  EXPECT_LT(lags_ms[1], 40.0) << "lags " << lags_ms[0] << ", " << lags_ms[1] << ", " << lags_ms[2] << " ms";
}

TEST_F(LockWaitTest, WaitEndsAtTheLimitInSqlitesBusyError) {
  auto held = Transaction::begin(holder_);
  ASSERT_TRUE(held);
  Connection waiter = open();
  const auto started = Clock::now();
  auto refused = Transaction::begin(waiter);
  const auto waited = Clock::now() - started;
  ASSERT_FALSE(refused);
  EXPECT_GE(waited, 5000ms);
  EXPECT_LT(waited, 7000ms);
  EXPECT_EQ(refused.error().sqlite_code, SQLITE_BUSY);
  EXPECT_EQ(refused.error().display(), "SQLite Veritabanı Hatası: Veritabanı şu anda başka bir işlem tarafından kullanılıyor; kayıt yapılamadı. Birkaç saniye sonra işlemi yeniden deneyin.");

  // The same failure as with SQLite's own timeout.
  Connection builtin = open();
  sqlite3_busy_timeout(builtin.raw(), 20);
  auto also_refused = Transaction::begin(builtin);
  ASSERT_FALSE(also_refused);
  EXPECT_EQ(also_refused.error().display(), refused.error().display());
  EXPECT_EQ(also_refused.error().sqlite_code, refused.error().sqlite_code);

  // Once the lock is free the same connection writes.
  ASSERT_TRUE(held->commit());
  auto after = Transaction::begin(waiter);
  ASSERT_TRUE(after) << after.error().display();
  EXPECT_TRUE(after->commit());
}

}  // namespace
}  // namespace pelvaro::db
