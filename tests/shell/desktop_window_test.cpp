// The desktop program in a private X session: its windows, a second launch,
// its exit codes and the page-to-core bridge driven through WebKitWebDriver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/desktop_session.hpp"
#include "support/run_process.hpp"
#include "webdriver.hpp"

namespace pelvaro::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kMainTitle = "Pelvaro ERP & Ön Muhasebe";
constexpr const char* kCustomerTitle = "Pelvaro - Müşteri Ekranı";

#define START_DESKTOP(var, ...)                                   \
  std::string why_##var;                                          \
  auto var = DesktopSession::start({__VA_ARGS__}, why_##var);     \
  if (!var) {                                                     \
    if (require_desktop_tools()) FAIL() << why_##var;             \
    GTEST_SKIP() << why_##var;                                    \
  }

std::map<std::string, std::string> program_env(const DesktopSession& s) {
  return {{"PELVARO_DB_PATH", (s.dir() / "data" / "pelvaro.db").string()}, {"PELVARO_HTTP_PORT", "0"}};
}

std::unique_ptr<ChildProcess> start_program(const DesktopSession& s) {
  return s.spawn({PELVARO_POS_PATH}, "pelvaro-pos", program_env(s));
}

std::string main_window(const DesktopSession& s) {
  std::string id;
  DesktopSession::eventually(
      [&] {
        auto ids = s.windows_named(kMainTitle, true);
        if (ids.empty()) return false;
        id = ids.front();
        return true;
      },
      20);
  return id;
}

std::string wm_state(const DesktopSession& s, const std::string& id) {
  return s.tool({"xprop", "-id", id, "_NET_WM_STATE"});
}

// The screen as RGB pixels (a PPM from ImageMagick's import).
struct Screen {
  int width = 0, height = 0;
  std::string rgb;
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
};

Screen screenshot(const DesktopSession& s, const fs::path& file) {
  s.tool({"import", "-window", "root", "-depth", "8", "ppm:" + file.string()});
  Screen out;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> out.width >> out.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255) return {};
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  in.read(out.rgb.data(), static_cast<std::streamsize>(out.rgb.size()));
  return out;
}

// Something is drawn: an empty screen or a blank view is one colour, a page
// with text on it has many.
bool shows_page(const Screen& shot) {
  if (shot.width == 0) return false;
  std::map<std::array<int, 3>, long> colours;
  long total = 0;
  for (int y = 0; y < shot.height; y += 4) {
    for (int x = 0; x < shot.width; x += 4) {
      ++colours[shot.at(x, y)];
      ++total;
    }
  }
  long most = 0;
  for (const auto& [c, n] : colours) most = std::max(most, n);
  return colours.size() >= 8 && most * 100 < total * 99;
}

TEST(DesktopWindow, MainWindowOpensFullscreenAndShowsThePage) {
  START_DESKTOP(desktop);
  auto program = start_program(*desktop);
  const std::string id = main_window(*desktop);
  ASSERT_FALSE(id.empty()) << program->err();
  EXPECT_EQ(desktop->windows_named(kMainTitle, true).size(), 1u);
  EXPECT_NE(wm_state(*desktop, id).find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
  // The customer window is not shown.
  EXPECT_TRUE(desktop->windows_named(kCustomerTitle, true).empty());
  const fs::path shot = fs::path(PELVARO_TEST_ARTIFACTS) / "main_window.ppm";
  fs::create_directories(shot.parent_path());
  EXPECT_TRUE(DesktopSession::eventually([&] { return shows_page(screenshot(*desktop, shot)); }, 30))
      << "screenshot: " << shot;
  EXPECT_TRUE(program->running());
}

TEST(DesktopWindow, SecondLaunchBringsTheFirstForwardAndEndsAtOnce) {
  START_DESKTOP(desktop);
  auto program = start_program(*desktop);
  const std::string id = main_window(*desktop);
  ASSERT_FALSE(id.empty()) << program->err();
  // Another window takes the focus first.
  auto other = desktop->spawn({"xmessage", "-geometry", "300x100+10+10", "başka pencere"}, "xmessage");
  DesktopSession::eventually([&] { return !desktop->windows_named("xmessage", true).empty(); }, 5);

  auto env = desktop->env();
  for (const auto& [k, v] : program_env(*desktop)) env[k] = v;
  const auto begun = std::chrono::steady_clock::now();
  ProcessResult second = run_process({PELVARO_POS_PATH, "pelvaro://x"}, env);
  EXPECT_EQ(second.exit_code, 0) << second.err;
  // It hands over and ends; it does not live on beside the first.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(20));
  EXPECT_TRUE(DesktopSession::eventually(
      [&] {
        std::string active = desktop->tool({"xdotool", "getactivewindow"});
        while (!active.empty() && active.back() == '\n') active.pop_back();
        return active == id;
      },
      5));
  EXPECT_TRUE(program->running());
  EXPECT_EQ(desktop->windows_named(kMainTitle, true).size(), 1u);
}

TEST(DesktopWindow, DestroyingTheMainWindowEndsTheProgramWithZero) {
  START_DESKTOP(desktop);
  auto program = start_program(*desktop);
  const std::string id = main_window(*desktop);
  ASSERT_FALSE(id.empty()) << program->err();
  desktop->tool({"xdotool", "windowclose", id});
  auto code = program->wait_for_exit(std::chrono::seconds(15));
  ASSERT_TRUE(code) << "still running";
  EXPECT_EQ(*code, 0) << program->err();
}

TEST(DesktopWindow, AnUnusableDataFolderEndsTheStartWith101) {
  START_DESKTOP(desktop);
  auto env = desktop->env();
  env["PELVARO_DB_PATH"] = "/proc/pelvaro-yok/pelvaro.db";
  env["PELVARO_HTTP_PORT"] = "0";
  ProcessResult r = run_process({PELVARO_POS_PATH}, env);
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_NE(r.err.find("Pelvaro SQLite veritabanı motoru başlatılamadı: "), std::string::npos) << r.err;
  EXPECT_TRUE(desktop->windows_named(kMainTitle, false).empty());
}

class DesktopBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    desktop_ = DesktopSession::start({}, why);
    if (desktop_) driver_ = WebDriverSession::start(*desktop_, program_env(*desktop_), why);
    if (!driver_) {
      if (require_desktop_tools()) FAIL() << why;
      GTEST_SKIP() << why;
    }
  }
  std::unique_ptr<DesktopSession> desktop_;
  std::unique_ptr<WebDriverSession> driver_;
};

TEST_F(DesktopBridge, CommandsAnswerThroughThePage) {
  json ping = driver_->invoke("ping");
  ASSERT_TRUE(ping.contains("ok")) << ping.dump();
  EXPECT_EQ(ping["ok"]["status"], "OK");
  EXPECT_EQ(ping["ok"]["app_name"], "Pelvaro POS Core Engine");
  EXPECT_EQ(ping["ok"]["core_version"], "1.0.4");
  // A task command answers from its worker thread.
  json status = driver_->invoke("db_status");
  EXPECT_EQ(status["ok"]["status"], "ONLINE") << status.dump();

  struct Case {
    std::string cmd;
    json args;
    std::optional<std::string> label;
    std::string err;
  };
  const std::vector<Case> refused = {
      {"plugin:window|set_fullscreen", {{"value", true}}, {}, "Command plugin:window|set_fullscreen not allowed by ACL"},
      {"plugin:window|show", json::object(), {}, "Command plugin:window|show not allowed by ACL"},
      {"plugin:deep-link|get_current", json::object(), {}, "Command plugin:deep-link|get_current not allowed by ACL"},
      {"nope", json::object(), {}, "Command nope not found"},
      {"ping", json::object(), "third", "Command ping not allowed by ACL"},
      {"plugin:event|listen", {{"event", "x"}}, "third", "Command plugin:event|listen not allowed by ACL"},
      {"open_in_browser", {{"url", "ftp://example.com/"}}, {},
       "Güvenlik nedeniyle yalnızca http ve https bağlantıları açılabilir."},
  };
  for (const auto& c : refused) {
    json r = driver_->invoke(c.cmd, c.args, c.label);
    ASSERT_TRUE(r.contains("err")) << c.cmd << " " << r.dump();
    EXPECT_EQ(r["err"], c.err) << c.cmd;
  }
  // Admitted shell operations.
  EXPECT_TRUE(driver_->invoke("plugin:event|listen", {{"event", "x"}})["ok"].is_number());
  EXPECT_EQ(driver_->invoke("plugin:window|title")["ok"], kMainTitle);
  EXPECT_EQ(driver_->invoke("plugin:window|is_fullscreen")["ok"], true);
  // The page's own label.
  EXPECT_EQ(driver_->execute_async("arguments[0](window.__pelvaro.label)"), "main");
}

TEST_F(DesktopBridge, CoreEventsReachListenersIntact) {
  const std::string tricky = "Kazak \"Mavi\" </script><script>alert(1)</script> \u2028 satır \\ sonu";
  // A listener gathers what arrives (the page's own client may replace
  // window.__pelvaro.emit; both raise the "pelvaro:event" window event).
  driver_->execute_async(
      "const done = arguments[arguments.length - 1];"
      "const name = arguments[0];"
      "window.__got = [];"
      "window.addEventListener('pelvaro:event', e => {"
      "  if (e.detail.event === 'customer_cart_update' || e.detail.event === name) window.__got.push(e.detail.payload);"
      "});"
      "done(true);",
      json::array({tricky}));
  json item = {{"line_id", "l-1"},     {"sku", "SKU-1"},          {"product_name", tricky},
               {"quantity", 2},        {"unit_price_kurus", 25000}, {"line_total_kurus", 50000},
               {"tax_rate", 1000},     {"variant_details", nullptr}};
  json payload = {{"is_cart_empty", false},
                  {"items", json::array({item})},
                  {"totals", {{"gross_total_kurus", 50000}, {"discount_total_kurus", 0}, {"vat_total_kurus", 4545},
                              {"net_total_kurus", 50000}}},
                  {"store_name", tricky},
                  {"cashier_name", "Kasa #1"},
                  {"timestamp", 1700000000}};
  json r = driver_->invoke("broadcast_cart_to_customer", {{"payload", payload}});
  ASSERT_EQ(r, json({{"ok", true}})) << r.dump();
  // An event named with the same text, sent page to page.
  r = driver_->invoke("plugin:event|emit", {{"event", tricky}, {"payload", {{"name", tricky}}}});
  ASSERT_TRUE(r.contains("ok")) << r.dump();

  json got;
  ASSERT_TRUE(DesktopSession::eventually(
      [&] {
        got = driver_->execute_async("arguments[arguments.length - 1](window.__got)");
        return got.is_array() && got.size() == 2;
      },
      10))
      << got.dump();
  EXPECT_EQ(got[0]["items"][0]["product_name"], tricky);
  EXPECT_EQ(got[0]["store_name"], tricky);
  EXPECT_TRUE(got[0]["last_scanned_item"].is_null());
  EXPECT_EQ(got[0]["items"][0]["quantity"], 2);
  EXPECT_EQ(got[1]["name"], tricky);
}


TEST_F(DesktopBridge, CustomerDisplayOnOneMonitor) {
  json monitors = driver_->invoke("get_available_monitors");
  ASSERT_TRUE(monitors.contains("ok")) << monitors.dump();
  ASSERT_EQ(monitors["ok"].size(), 1u) << monitors.dump();
  EXPECT_EQ(monitors["ok"][0]["width"], 1280);
  EXPECT_EQ(monitors["ok"][0]["height"], 800);
  EXPECT_EQ(monitors["ok"][0]["is_primary"], true);

  EXPECT_EQ(driver_->invoke("toggle_customer_display_window"), json({{"ok", true}}));
  std::string id;
  ASSERT_TRUE(DesktopSession::eventually(
      [&] {
        auto ids = desktop_->windows_named(kCustomerTitle, true);
        if (ids.empty()) return false;
        id = ids.front();
        return true;
      },
      10));
  // One monitor: an ordinary framed window, not full-screen.
  EXPECT_TRUE(DesktopSession::eventually(
      [&] { return wm_state(*desktop_, id).find("_NET_WM_STATE_FULLSCREEN") == std::string::npos; }, 5))
      << wm_state(*desktop_, id);
  EXPECT_EQ(driver_->invoke("toggle_customer_display_window"), json({{"ok", false}}));
  EXPECT_TRUE(DesktopSession::eventually([&] { return desktop_->windows_named(kCustomerTitle, true).empty(); }, 5));
  // Hidden, not gone.
  EXPECT_FALSE(desktop_->windows_named(kCustomerTitle, false).empty());
  EXPECT_EQ(driver_->invoke("close_customer_display_window"), json({{"ok", true}}));
  EXPECT_EQ(driver_->invoke("open_customer_display_window"), json({{"ok", true}}));
  EXPECT_TRUE(DesktopSession::eventually([&] { return !desktop_->windows_named(kCustomerTitle, true).empty(); }, 5));
}

TEST_F(DesktopBridge, KioskModeAndBringingTheMainWindowForward) {
  const std::string id = main_window(*desktop_);
  ASSERT_FALSE(id.empty());
  auto fullscreen = [&] { return wm_state(*desktop_, id).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; };
  ASSERT_TRUE(DesktopSession::eventually(fullscreen, 5));
  // The first toggle leaves full screen, the next one comes back.
  EXPECT_EQ(driver_->invoke("toggle_kiosk_mode"), json({{"ok", false}}));
  EXPECT_TRUE(DesktopSession::eventually([&] { return !fullscreen(); }, 5));
  EXPECT_EQ(driver_->invoke("toggle_kiosk_mode"), json({{"ok", true}}));
  EXPECT_TRUE(DesktopSession::eventually(fullscreen, 5));
  EXPECT_EQ(driver_->invoke("toggle_kiosk_mode", {{"enable", false}}), json({{"ok", false}}));
  EXPECT_TRUE(DesktopSession::eventually([&] { return !fullscreen(); }, 5));

  // Minimised, then raised by the command.
  desktop_->tool({"xdotool", "windowminimize", id});
  EXPECT_TRUE(DesktopSession::eventually([&] { return desktop_->windows_named(kMainTitle, true).empty(); }, 5));
  EXPECT_EQ(driver_->invoke("focus_main_window"), json({{"ok", nullptr}}));
  EXPECT_TRUE(DesktopSession::eventually(
      [&] {
        std::string active = desktop_->tool({"xdotool", "getactivewindow"});
        while (!active.empty() && active.back() == '\n') active.pop_back();
        return active == id && !desktop_->windows_named(kMainTitle, true).empty();
      },
      5));
}

}  // namespace
}  // namespace pelvaro::test
