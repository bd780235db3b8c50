/*
 * Checks that a CoreHold narrows the calling thread to one core while it lives and puts the
 * earlier set of cores back when it ends. Each test does its work in a thread of its own that is
 * joined at once, so the changed affinity ends with that thread and does not reach other tests.
 */
#include "platform/core_affinity.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace pelvaro::platform {
namespace {

TEST(CoreHold, HoldsTheThreadOnItsCoreAndGivesItsCoresBack) {
  std::thread([] {
    auto before = CoreSet::of_this_thread();
    ASSERT_TRUE(before);
    if (before->count() < 2) GTEST_SKIP() << "one core only";
    {
      CoreHold hold = CoreHold::here();
      ASSERT_GE(hold.core(), 0);
      auto held = CoreSet::of_this_thread();
      ASSERT_TRUE(held);
      EXPECT_EQ(held->count(), 1);
      EXPECT_TRUE(held->holds(hold.core()));
      EXPECT_EQ(::sched_getcpu(), hold.core());
      const int core = hold.core();
      // After the move the source reports -1, so the core is reported by the new holder.
      CoreHold moved = std::move(hold);
      EXPECT_EQ(hold.core(), -1);
      EXPECT_EQ(moved.core(), core);
    }
    auto after = CoreSet::of_this_thread();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->count(), before->count());
  }).join();
}

TEST(CoreHold, AThreadOnOneCoreKeepsIt) {
  std::thread([] {
    auto before = CoreSet::of_this_thread();
    ASSERT_TRUE(before);
    // Core 0 may lie outside the cores this thread may use, so the search takes the first allowed
    // one.
    int core = 0;
    while (!before->holds(core)) ++core;
    ASSERT_TRUE(keep_thread_on(0, core));
    {
      CoreHold hold = CoreHold::here();
      EXPECT_EQ(hold.core(), core);
    }
    auto after = CoreSet::of_this_thread();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->count(), 1);
    EXPECT_TRUE(after->holds(core));
    EXPECT_FALSE(keep_thread_on(0, -1));
  }).join();
}

}  // namespace
}  // namespace pelvaro::platform
