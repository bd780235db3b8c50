// The programs start without libcurl and libcups: a command that needs
// neither (ping) never loads them, one that prints loads libcups then. The
// dynamic loader's own trace (LD_DEBUG=libs) says which libraries a run of
// pelvaro-cli initialised.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro {
namespace {

// Whether a line of the trace says the library was initialised.
bool initialised(const std::string& trace, const std::string& library) {
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("calling init: ");
    if (at != std::string::npos && line.find(library, at) != std::string::npos) return true;
  }
  return false;
}

TEST(LazyLibraries, ACommandLoadsLibcurlAndLibcupsOnlyWhenItNeedsThem) {
  test::TempDir dir;
  const std::string db = (dir.path() / "lazy.db").string();
  struct Case {
    const char* command;
    bool cups;
  };
  for (const Case c : {Case{"ping", false}, Case{"get_installed_printers", true}}) {
    auto r = test::run_cli(db, {"call", c.command}, {{"LD_DEBUG", "libs"}, {"CUPS_SERVER", "127.0.0.1:9"}});
    ASSERT_EQ(r.exit_code, 0) << c.command << ": " << r.out << r.err;
    // The trace is there: the program's own libraries were initialised
    // (libstdc++ is always a shared one; SQLite may be linked in).
    ASSERT_TRUE(initialised(r.err, "libstdc++")) << c.command << ": " << r.err.substr(0, 2000);
    EXPECT_FALSE(initialised(r.err, "libcurl")) << c.command;
    EXPECT_EQ(initialised(r.err, "libcups"), c.cups) << c.command;
  }
}

}  // namespace
}  // namespace pelvaro
