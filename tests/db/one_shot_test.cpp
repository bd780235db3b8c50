/*
 * Checks that a one-shot channel hands a value from one thread to another, and that the waiter
 * gets nullopt when the sender goes away unset.
 */
#include "db/one_shot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace pelvaro::db {
namespace {

TEST(OneShot, TheValueCrossesThreadsAndADroppedSenderAnswersNone) {
  struct Case {
    int delay_ms;  // 0: set before the wait starts; 5: the waiter sleeps first
    bool set;
  } cases[] = {{0, true}, {5, true}, {0, false}, {5, false}};
  for (const auto& c : cases) {
    auto [tx, rx] = one_shot<std::string>();
    // The closure owns the sender, so a thread that ends without set destroys it, and that must
    // release the waiter.
    std::thread t([&c, tx = std::move(tx)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
      if (c.set) tx.set("yanıt");
    });
    const std::optional<std::string> got = rx.wait();
    t.join();
    EXPECT_EQ(got, c.set ? std::optional<std::string>("yanıt") : std::nullopt) << c.delay_ms;
  }
}

TEST(OneShot, ManyHandOversInARowAllArrive) {
  std::vector<std::thread> threads;
  int sum = 0;
  for (int i = 0; i < 2000; ++i) {
    auto [tx, rx] = one_shot<int>();
    std::thread t([i, tx = std::move(tx)]() mutable { tx.set(i); });
    // A fallback of 0 would hide the loss of i = 0; even 2000 losses total -2000000000, which fits
    // a 32-bit int.
    sum += rx.wait().value_or(-1000000);
    t.join();
  }
  EXPECT_EQ(sum, 1999 * 2000 / 2);
}

}  // namespace
}  // namespace pelvaro::db
