// Two copies of the desktop program on one database with no session bus,
// where the single-instance hand-over cannot reach the first: the second
// asks the first forward through the FIFO beside the database's lock, says
// why on its error stream and ends with 0 at once, with nothing put over the
// till. When no running copy can be asked, its notice closes by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "support/desktop_session.hpp"
#include "support/file_lock.hpp"

namespace pelvaro::test {
namespace {

std::map<std::string, std::string> no_bus(const DesktopSession& desktop, const std::string& db) {
  return {{"PELVARO_DB_PATH", db},
          {"PELVARO_HTTP_PORT", "0"},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (desktop.dir() / "no-bus").string()}};
}

TEST(SingleProgramWindow, WithoutASessionBusASecondCopyBringsTheFirstForwardAndEndsAtOnce) {
  std::string why;
  auto desktop = DesktopSession::start({}, why);
  if (!desktop) {
    if (require_desktop_tools()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const std::string db = (desktop->dir() / "data" / "pelvaro.db").string();
  const auto env = no_bus(*desktop, db);
  auto first = desktop->spawn({PELVARO_POS_PATH}, "pelvaro-pos-1", env);
  ASSERT_TRUE(DesktopSession::eventually([&] { return !desktop->windows_named("Pelvaro ERP", true).empty(); },
                                         kWindowAppearsSeconds))
      << first->err();
  ASSERT_TRUE(flock_held(db + ".lock"));
  const std::string till = desktop->windows_named("Pelvaro ERP", true).front();

  const auto started = std::chrono::steady_clock::now();
  auto second = desktop->spawn({PELVARO_POS_PATH}, "pelvaro-pos-2", env);
  auto code = second->wait_for_exit(kProgramEndsWithin);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(code) << "still running";
  EXPECT_EQ(*code, 0) << second->err();
  EXPECT_LT(took, 5.0 * kSlowBuildFactor);
  EXPECT_NE(second->err().find("Pelvaro POS bu veritabanıyla zaten çalışıyor: " + db), std::string::npos)
      << second->err();
  // No dialog over the till, and the till is the active window.
  EXPECT_TRUE(desktop->windows_named("^Pelvaro POS$", true).empty());
  EXPECT_TRUE(DesktopSession::eventually(
      [&] {
        std::string a = desktop->tool({"xdotool", "getactivewindow"});
        while (!a.empty() && a.back() == '\n') a.pop_back();
        return a == till;
      },
      kWindowAppearsSeconds));
  EXPECT_TRUE(first->running());
  EXPECT_EQ(desktop->windows_named("Pelvaro ERP", true).size(), 1u);
}

TEST(SingleProgramWindow, WhenTheRunningCopyCannotBeAskedTheNoticeClosesByItself) {
  std::string why;
  auto desktop = DesktopSession::start({}, why);
  if (!desktop) {
    if (require_desktop_tools()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  // The lock held by a process that listens on nothing (an older build,
  // say): the second start can only tell.
  const std::filesystem::path data = desktop->dir() / "data";
  std::filesystem::create_directories(data);
  const std::string db = (data / "pelvaro.db").string();
  const int lock = ::open((db + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  auto second = desktop->spawn({PELVARO_POS_PATH}, "pelvaro-pos-2", no_bus(*desktop, db));
  ASSERT_TRUE(DesktopSession::eventually([&] { return !desktop->windows_named("^Pelvaro POS$", true).empty(); },
                                         kWindowAppearsSeconds))
      << second->err();
  auto code = second->wait_for_exit(std::chrono::seconds(static_cast<int>(30 * kSlowBuildFactor)));
  ASSERT_TRUE(code) << "the notice waited on the user";
  EXPECT_EQ(*code, 0) << second->err();
  EXPECT_NE(second->err().find("Pelvaro POS bu veritabanıyla zaten çalışıyor: " + db), std::string::npos)
      << second->err();
  ::close(lock);
}

}  // namespace
}  // namespace pelvaro::test
