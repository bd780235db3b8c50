// The lock beside the database: one holder at a time, across processes, and
// gone with its holder however that ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance_lock.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::platform {
namespace {

TEST(InstanceLock, OneHolderAtATimeAndAKilledHolderLeavesNoLock) {
  test::TempDir dir;
  const std::string file = dir.file("shop.db.lock");
  // The child writes here after its attempt, so the parent does not try for the lock before the
  // child has it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = InstanceLock::take(file);
    const char c = held ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');

  // The child still sleeps in pause() with the lock, so this attempt must fail and name another
  // holder as the reason.
  auto second = InstanceLock::take(file);
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().held_elsewhere);

  ::kill(child, SIGKILL);
  // Waiting for the child makes sure that it is gone, and its lock with it, before the third
  // attempt.
  int status = 0;
  ::waitpid(child, &status, 0);
  auto third = InstanceLock::take(file);
  ASSERT_TRUE(third) << third.error().text;
  EXPECT_TRUE(third->held());
  third->release();
  EXPECT_TRUE(InstanceLock::take(file));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(InstanceLock, AFileThatCannotBeMadeIsNotHeldElsewhere) {
  // No directory can be made under /proc, so the failure comes from the path and not from a
  // holder.
  auto lock = InstanceLock::take("/proc/pelvaro-yok/shop.db.lock");
  ASSERT_FALSE(lock);
  EXPECT_FALSE(lock.error().held_elsewhere);
  EXPECT_FALSE(lock.error().text.empty());
}

}  // namespace
}  // namespace pelvaro::platform
