#include "platform/random_id.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pelvaro::platform {
namespace {

TEST(RandomId, UuidsAreVersionFourAndDistinctAcrossThreads) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::vector<std::vector<std::string>> drawn(4);
  std::vector<std::thread> threads;
  for (auto& ids : drawn) {
    threads.emplace_back([&ids] {
      for (int i = 0; i < 5000; ++i) ids.push_back(uuid_v4());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& ids : drawn) {
    for (const auto& id : ids) {
      ASSERT_TRUE(std::regex_match(id, form)) << id;
      all.insert(id);
    }
  }
  EXPECT_EQ(all.size(), 20000u);
  EXPECT_EQ(uuid_prefix(8).size(), 8u);
}

// Random bytes are drawn in batches; a forked child must not hand out the
// bytes its parent will hand out next.
TEST(RandomId, AForkedChildDrawsOtherIdsThanItsParent) {
  (void)uuid_v4();  // the parent holds a batch
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string id = uuid_v4();
    (void)!write(fds[1], id.data(), id.size());
    _exit(0);
  }
  close(fds[1]);
  char buf[64] = {};
  const ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(n, 36);
  EXPECT_NE(std::string(buf, 36), uuid_v4());
}

}  // namespace
}  // namespace pelvaro::platform
