// Two copies of the desktop program on one database with no session bus,
// where the single-instance hand-over cannot reach the first: the second
// says so in a dialog and ends with 0, the first runs on alone.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/desktop_session.hpp"
#include "support/file_lock.hpp"

namespace pelvaro::test {
namespace {

TEST(SingleProgramWindow, WithoutASessionBusASecondCopySaysSoAndEndsWithZero) {
  std::string why;
  auto desktop = DesktopSession::start({}, why);
  if (!desktop) {
    if (require_desktop_tools()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const std::string db = (desktop->dir() / "data" / "pelvaro.db").string();
  const std::map<std::string, std::string> env = {
      {"PELVARO_DB_PATH", db}, {"PELVARO_HTTP_PORT", "0"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (desktop->dir() / "no-bus").string()}};
  auto first = desktop->spawn({PELVARO_POS_PATH}, "pelvaro-pos-1", env);
  ASSERT_TRUE(DesktopSession::eventually([&] { return !desktop->windows_named("Pelvaro ERP", true).empty(); },
                                         kWindowAppearsSeconds))
      << first->err();
  ASSERT_TRUE(flock_held(db + ".lock"));

  auto second = desktop->spawn({PELVARO_POS_PATH}, "pelvaro-pos-2", env);
  std::string dialog;
  ASSERT_TRUE(DesktopSession::eventually(
      [&] {
        auto ids = desktop->windows_named("^Pelvaro POS$", true);
        if (ids.empty()) return false;
        dialog = ids.front();
        return true;
      },
      kWindowAppearsSeconds))
      << second->err();
  // The first copy starts locked in kiosk and holds the keyboard, so the
  // dialog is ended as the session's logout would end it.
  ASSERT_EQ(::kill(second->pid(), SIGTERM), 0);
  auto code = second->wait_for_exit(kProgramEndsWithin);
  ASSERT_TRUE(code) << "still running";
  EXPECT_EQ(*code, 0) << second->err();
  EXPECT_NE(second->err().find("Pelvaro POS bu veritabanıyla zaten çalışıyor: " + db), std::string::npos)
      << second->err();
  EXPECT_TRUE(first->running());
  EXPECT_EQ(desktop->windows_named("Pelvaro ERP", true).size(), 1u);
}

}  // namespace
}  // namespace pelvaro::test
