// One program per database: a second `serve` on the file refuses in words,
// while one-shot calls go on beside the running one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/eventually.hpp"
#include "support/file_lock.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {
namespace {

// The order matters: migrate prepares the file, the first serve takes the lock, and the later
// steps are measured against that running process.
TEST(SingleProgram, ASecondServeRefusesAndCallsGoOnBesideTheFirst) {
  TempDir dir;
  const std::string db = dir.file("shop.db");
  const std::map<std::string, std::string> env = {{"PELVARO_HTTP_PORT", "0"}};
  ASSERT_EQ(run_cli(db, {"migrate"}).exit_code, 0);
  BackgroundProcess first({PELVARO_CLI_PATH, "--db", db, "serve"}, env);
  // The first serve starts in its own process, so without this wait the second could reach the
  // lock before it and be the one that runs.
  ASSERT_TRUE(eventually([&] { return flock_held(db + ".lock"); }, std::chrono::seconds(60)));

  // The time limit ends this serve by itself should it be let in, so a failure shows as a wrong
  // exit code.
  auto second = run_cli(db, {"serve", "--seconds", "30"}, env);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.err, "Pelvaro POS bu veritabanıyla zaten çalışıyor: " + std::filesystem::absolute(db).string() +
                            ". Açık olan kasa penceresini kullanın; ikinci bir kopya başlatılmadı.\n");
  auto called = run_cli(db, {"call", "db_status"});
  EXPECT_EQ(called.exit_code, 0) << called.out << called.err;
  EXPECT_TRUE(first.running());

  EXPECT_EQ(first.stop(), 0);
  // Once the first has stopped, the same file can be served again.
  auto again = run_cli(db, {"serve", "--seconds", "0.2"}, env);
  EXPECT_EQ(again.exit_code, 0) << again.err;
}

}  // namespace
}  // namespace pelvaro::test
