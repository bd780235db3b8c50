// The window commands where there are no windows (pelvaro-cli), and the
// checks of open_in_browser, which both programs share.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "shell/main_window_controls.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace pelvaro::test {
namespace {

namespace fs = std::filesystem;

// Runs each command through pelvaro-cli and compares exit code and printed text. Commands that
// need a window fail with 1 and a message, while those that can be answered without one succeed
// with null, an empty list or false.
TEST(WindowCommandsHeadless, AnswerForMissingWindows) {
  TempDir dir;
  const std::string db = dir.file("p.db");
  struct Case {
    std::string cmd;
    std::string args;
    int code;
    std::string out;
  };
  // The refused address stands here too, to show that the check of the URL also works when the
  // command is called by name.
  const std::vector<Case> cases = {
      {"toggle_kiosk_mode", "{}", 1, "Ana kasa penceresi bulunamadı\n"},
      {"toggle_kiosk_mode", R"({"enable":true})", 1, "Ana kasa penceresi bulunamadı\n"},
      {"focus_main_window", "{}", 0, "null\n"},
      {"get_available_monitors", "{}", 0, "[]\n"},
      {"close_customer_display_window", "{}", 0, "false\n"},
      {"open_customer_display_window", "{}", 1, "Müşteri penceresi oluşturulamadı: bu ortamda pencere sistemi yok\n"},
      {"toggle_customer_display_window", "{}", 1,
       "Müşteri penceresi oluşturulamadı: bu ortamda pencere sistemi yok\n"},
      {"open_in_browser", R"x({"url":"javascript:alert(1)"})x", 1,
       "Güvenlik nedeniyle yalnızca http ve https bağlantıları açılabilir.\n"},
  };
  for (const auto& c : cases) {
    ProcessResult r = run_cli(db, {"call", c.cmd, c.args});
    EXPECT_EQ(r.exit_code, c.code) << c.cmd << " " << r.out << r.err;
    EXPECT_EQ(r.out, c.out) << c.cmd;
  }
  // A wrong argument type is told apart from a missing window: the text must begin with the
  // argument's name. rfind with position 0 matches only at the start, so what follows is left
  // open.
  ProcessResult bad = run_cli(db, {"call", "toggle_kiosk_mode", R"({"enable":"evet"})"});
  EXPECT_EQ(bad.out.rfind("Geçersiz argüman: `enable`", 0), 0u) << bad.out;
}

// Asks the check itself, without opening anything. The result holds either the normalised address
// or the refusal text.
TEST(OpenInBrowser, ChecksAndNormalisesTheAddress) {
  struct Case {
    std::string url;
    std::string result;  // the address opened, or the refusal
    bool ok;
  };
  // Blanks around the address go, also U+00A0, U+3000 and U+0085, but a control character inside
  // it is refused. Scheme and host become lower case and an empty path becomes "/", while the path
  // keeps its case, as "/Yol" shows. Text without a usable scheme or host gets the format message,
  // and a well-formed address of another scheme the security one.
  const std::vector<Case> cases = {
      {" HTTPS://Example.COM ", "https://example.com/", true},
      {"http://example.com/a?b=c#d", "http://example.com/a?b=c#d", true},
      {"\u00a0https://example.com/x\u3000", "https://example.com/x", true},
      {"https://EXAMPLE.com/Yol", "https://example.com/Yol", true},
      {"", "Geçersiz bağlantı adresi.", false},
      {"   \t ", "Geçersiz bağlantı adresi.", false},
      {"https://exa\nmple.com", "Geçersiz bağlantı adresi.", false},
      {"https://example.com/\x7f", "Geçersiz bağlantı adresi.", false},
      {"https://exa\u0085mple.com/", "Geçersiz bağlantı adresi.", false},
      {"https://example.com/\u0085", "https://example.com/", true},
      {"example.com", "Geçersiz URL biçimi.", false},
      {"-https://example.com", "Geçersiz URL biçimi.", false},
      {"--help", "Geçersiz URL biçimi.", false},
      {"http://", "Geçersiz URL biçimi.", false},
      {"ftp://example.com", "Güvenlik nedeniyle yalnızca http ve https bağlantıları açılabilir.", false},
      {"javascript:alert(1)", "Güvenlik nedeniyle yalnızca http ve https bağlantıları açılabilir.", false},
      {"file:///etc/passwd", "Güvenlik nedeniyle yalnızca http ve https bağlantıları açılabilir.", false},
      {"mailto:a@b.c", "Güvenlik nedeniyle yalnızca http ve https bağlantıları açılabilir.", false},
      {"data:text/html,x", "Güvenlik nedeniyle yalnızca http ve https bağlantıları açılabilir.", false},
  };
  for (const auto& c : cases) {
    auto r = shell::check_browser_url(c.url);
    EXPECT_EQ(r.has_value(), c.ok) << c.url;
    EXPECT_EQ(r ? *r : r.error(), c.result) << c.url;
  }
}

// Puts a script named xdg-open first in PATH that logs its argument count and first argument, then
// opens one good address and four refused ones. The log must hold the good one alone.
TEST(OpenInBrowser, HandsTheAddressToXdgOpenAsOneArgument) {
  TempDir dir;
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(bin);
  const fs::path log = dir.path() / "opened.txt";
  {
    // The block closes the stream, so the script is fully written and no longer open for writing
    // when it is run.
    std::ofstream fake(bin / "xdg-open");
    fake << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
  }
  ::chmod((bin / "xdg-open").c_str(), 0755);
  // The script's directory comes first, so it is found before an installed xdg-open.
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  const std::string db = dir.file("p.db");
  ProcessResult ok = run_cli(db, {"call", "open_in_browser", R"({"url":" HTTPS://Example.COM "})"}, {{"PATH", path}});
  EXPECT_EQ(ok.exit_code, 0) << ok.out << ok.err;
  EXPECT_EQ(ok.out, "null\n");
  for (const char* refused : {R"x({"url":"javascript:alert(1)"})x", R"({"url":"file:///etc/passwd"})",
                              R"({"url":"-https://x.com"})", R"({"url":"https://x.com/\u0007"})"}) {
    ProcessResult r = run_cli(db, {"call", "open_in_browser", refused}, {{"PATH", path}});
    EXPECT_EQ(r.exit_code, 1) << refused;
  }
  std::string opened;
  // The script may write after the command has returned, so the log is polled for up to 100 × 20
  // ms, two seconds.
  for (int i = 0; i < 100 && opened.empty(); ++i) {
    std::ifstream in(log);
    // With '\0' as the delimiter getline takes the whole file, newlines included, so a second
    // logged address would make the comparison fail.
    std::getline(in, opened, '\0');
    if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(opened, "1|https://example.com/\n");
}

// PATH holds only the temporary directory, where no xdg-open lies. The lookup fails and the
// system's own error text must reach the output with exit code 1.
TEST(OpenInBrowser, AMissingHandlerGivesTheSystemText) {
  TempDir dir;
  ProcessResult r = run_cli(dir.file("p.db"), {"call", "open_in_browser", R"({"url":"https://example.com"})"},
                            {{"PATH", dir.path().string()}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "No such file or directory\n");
}

}  // namespace
}  // namespace pelvaro::test
