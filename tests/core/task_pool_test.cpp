#include "core/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace pelvaro::core {
namespace {

// Tasks spawned while workers spin, just after they went to sleep, and in
// bursts from several threads at once all run exactly once.
TEST(TaskPoolTest, EveryTaskRunsWhateverTheGapsBetweenSpawns) {
  TaskPool pool(8);
  std::atomic<int> ran{0};
  int spawned = 0;
  for (int gap_us : {0, 20, 150, 2000}) {
    for (int i = 0; i < 50; ++i) {
      pool.spawn([&] { ran.fetch_add(1); });
      ++spawned;
      if (gap_us) std::this_thread::sleep_for(std::chrono::microseconds(gap_us));
    }
  }
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 500; ++i) pool.spawn([&] { ran.fetch_add(1); });
    });
  }
  for (auto& t : senders) t.join();
  spawned += 4 * 500;
  pool.wait_idle();
  EXPECT_EQ(ran.load(), spawned);
}

// A task that waits for a later one still gets it run: spinning threads
// count as free, but a task queued behind a busy one is never left waiting.
TEST(TaskPoolTest, ATaskWaitingForALaterOneDoesNotStall) {
  TaskPool pool(4);
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> second_ran{false};
    std::atomic<bool> first_done{false};
    pool.spawn([&] {
      while (!second_ran.load()) std::this_thread::yield();
      first_done.store(true);
    });
    pool.spawn([&] { second_ran.store(true); });
    pool.wait_idle();
    ASSERT_TRUE(first_done.load()) << round;
  }
}

}  // namespace
}  // namespace pelvaro::core
