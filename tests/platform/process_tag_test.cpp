#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/process.hpp"

namespace {
using namespace pelvaro::platform;

// A tag names a running process until it ends; a pid taken again, or a tag
// that names no process, is not alive.
TEST(ProcessTag, NamesARunningProcessUntilItEnds) {
  const std::string own = own_process_tag();
  EXPECT_EQ(own.rfind(std::to_string(::getpid()) + "-", 0), 0u) << own;
  EXPECT_TRUE(process_tag_alive(own));
  EXPECT_FALSE(process_tag_alive(std::to_string(::getpid()) + "-1"));  // the same pid started at another time
  for (const char* bad : {"", "-", "x-1", "12", "999999999-1", "-5-1"}) EXPECT_FALSE(process_tag_alive(bad)) << bad;

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string tag = own_process_tag();
    (void)!::write(ready[1], tag.data(), tag.size());
    ::close(ready[1]);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char buf[64] = {};
  const ssize_t n = ::read(ready[0], buf, sizeof buf - 1);
  ::close(ready[0]);
  ASSERT_GT(n, 0);
  const std::string tag(buf, static_cast<std::size_t>(n));
  EXPECT_TRUE(process_tag_alive(tag)) << tag;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(process_tag_alive(tag)) << tag;
}

}  // namespace
