// An import a kill left unfinished: the desktop program takes it out as it
// starts and says so in a dialog over its window, which the pages keep
// working under.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/catalog_seed.hpp"
#include "support/desktop_session.hpp"
#include "support/inspect_db.hpp"
#include "support/run_process.hpp"

namespace pelvaro::test {
namespace {

TEST(StartNoticeWindow, AnUnfinishedImportIsTakenOutAndToldAtTheStart) {
  std::string why;
  auto desktop = DesktopSession::start({}, why);
  if (!desktop) {
    if (require_desktop_tools()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const std::string db = (desktop->dir() / "data" / "pelvaro.db").string();
  ASSERT_EQ(run_cli(db, {"migrate"}).exit_code, 0);
  // The marks of an import whose process is gone (no process has that pid).
  inspect_exec(db, product_sql({.id = "imp-1", .code = "IMP-1", .name = "Yarım"}) +
                       "INSERT INTO _system_meta (key, value, updated_at) VALUES "
                       "('unfinished_import:999999999-1:00000001:00000000', "
                       "'{\"added\":[\"imp-1\"],\"changed\":[],\"stock\":[],\"barcodes\":[]}', 0);");
  auto program = desktop->spawn({PELVARO_POS_PATH}, "pelvaro-pos", {{"PELVARO_DB_PATH", db}, {"PELVARO_HTTP_PORT", "0"}});
  ASSERT_TRUE(DesktopSession::eventually([&] { return !desktop->windows_named("^Pelvaro POS$", true).empty(); },
                                         kWindowAppearsSeconds))
      << program->err();
  EXPECT_FALSE(desktop->windows_named("Pelvaro ERP", true).empty());
  EXPECT_NE(program->err().find("Yarım kalan içe aktarma geri alındı: 1 ürün"), std::string::npos) << program->err();
  ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
  ASSERT_TRUE(program->wait_for_exit(kProgramEndsWithin)) << "still running";
  EXPECT_EQ(inspect_int(db, "SELECT COUNT(*) FROM products WHERE id = 'imp-1'"), 0);
  EXPECT_EQ(inspect_int(db, "SELECT COUNT(*) FROM _system_meta WHERE key LIKE 'unfinished_import:%'"), 0);
}

}  // namespace
}  // namespace pelvaro::test
