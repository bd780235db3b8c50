// The window commands' rules over a recording window system: where the
// customer display goes, kiosk mode and the raising of the main window.
#include <gtest/gtest.h>

#include "json/json.hpp"
#include "shell/customer_window.hpp"
#include "shell/main_window_controls.hpp"

namespace pelvaro::shell {
namespace {

using platform::Monitor;
using platform::WindowResult;

// Windows by label, every request written down; timers run at once.
struct RecordingWindows : platform::WindowHost {
  // Doubles as the list of existing windows: a label that is present exists, and its value says
  // whether it is shown. Tests add a label to start with a window already built.
  std::map<std::string, bool, std::less<>> visible;  // label → shown
  std::map<std::string, bool, std::less<>> fullscreen;
  std::vector<Monitor> monitors;
  std::optional<Monitor> primary;
  // Empty means the monitor is unknown, which is also what monitor_of answers for labels other
  // than "main".
  std::optional<Monitor> till_on;  // the monitor the main window stands on
  // Makes set_focus fail and is_focused answer false, so both ways of noticing a refused focus
  // agree.
  bool focus_fails = false;
  // Holds the requests that change something, in order; queries leave no trace, so tests can
  // compare the whole list without caring what was asked.
  std::vector<std::string> calls;

  // Records a request and reports success, which lets the setters return its result directly.
  WindowResult<> note(std::string s) {
    calls.push_back(std::move(s));
    return {};
  }
  bool exists(std::string_view l) override { return visible.contains(l); }
  WindowResult<> build(const platform::WindowBuild& b) override {
    // A new window starts hidden, so a test sees a separate "show" when the code brings it up.
    visible[b.label] = false;
    return note("build " + b.label + " " + b.title + " " + std::to_string(b.width) + "x" + std::to_string(b.height));
  }
  WindowResult<std::vector<Monitor>> available_monitors() override { return monitors; }
  WindowResult<std::optional<Monitor>> primary_monitor() override { return primary; }
  WindowResult<std::optional<Monitor>> monitor_of(std::string_view l) override {
    if (l == "main") return till_on;
    return std::optional<Monitor>{};
  }
  // Throws for a label that was never built, so asking about a missing window breaks the test,
  // whereas is_fullscreen just answers false.
  WindowResult<bool> is_visible(std::string_view l) override { return visible.at(std::string(l)); }
  WindowResult<bool> is_fullscreen(std::string_view l) override { return fullscreen[std::string(l)]; }
  WindowResult<bool> is_focused(std::string_view) override { return !focus_fails; }
  WindowResult<> show(std::string_view l) override {
    visible[std::string(l)] = true;
    return note("show " + std::string(l));
  }
  WindowResult<> hide(std::string_view l) override {
    visible[std::string(l)] = false;
    return note("hide " + std::string(l));
  }
  WindowResult<> set_focus(std::string_view l) override {
    // Noted before the failure is decided, so a refused attempt still appears in the list.
    note("focus " + std::string(l));
    if (focus_fails) return std::unexpected(std::string("odak verilemedi"));
    return {};
  }
  WindowResult<> set_position(std::string_view l, std::int32_t x, std::int32_t y) override {
    return note("position " + std::string(l) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  WindowResult<> set_fullscreen(std::string_view l, bool on) override {
    fullscreen[std::string(l)] = on;
    return note("fullscreen " + std::string(l) + (on ? " on" : " off"));
  }
  WindowResult<> set_decorations(std::string_view l, bool on) override {
    return note("decorations " + std::string(l) + (on ? " on" : " off"));
  }
  WindowResult<> set_resizable(std::string_view l, bool on) override {
    return note("resizable " + std::string(l) + (on ? " on" : " off"));
  }
  WindowResult<> set_always_on_top(std::string_view l, bool on) override {
    return note("on-top " + std::string(l) + (on ? " on" : " off"));
  }
  WindowResult<> unminimize(std::string_view l) override { return note("unminimize " + std::string(l)); }
  WindowResult<> request_user_attention(std::string_view l) override { return note("attention " + std::string(l)); }
  // Runs the step before returning, so a timed sequence is complete when the call under test comes
  // back, and the waits stand in the list among the requests they separate.
  void after(std::chrono::milliseconds d, std::function<void()> step) override {
    note("wait " + std::to_string(d.count()));
    step();
  }
};

// Owns its window system and hands out a pointer to it, so that pointer is good for as long as the
// App lives. Events are dropped, as these tests look at windows alone.
struct App : platform::AppHandle {
  RecordingWindows w;
  void emit(std::string_view, std::string) override {}
  platform::WindowHost* windows() override { return &w; }
};

// Position comes first and the size defaults to 1920x1080, so mon(1920, 0) stands directly to the
// right of mon(0, 0).
Monitor mon(std::int32_t x, std::int32_t y, std::uint32_t w = 1920, std::uint32_t h = 1080) {
  return Monitor{"M", w, h, x, y};
}

TEST(CustomerWindowPlacement, ByMonitors) {
  struct Case {
    std::string name;
    std::vector<Monitor> monitors;
    std::optional<Monitor> primary;
    std::vector<std::string> placement;  // the requests before show and focus
  };
  // With a second monitor the display takes the first one listed that is not the primary: with
  // three it goes to -1280,0 and not to 1920,0. If no primary is known, the first listed is taken.
  // Mirrored monitors share the position 0,0, so there is no other place to go and the window is
  // shown without any placement request. A single monitor gives an ordinary window with
  // decorations.
  const std::vector<Case> cases = {
      {"one monitor", {mon(0, 0)}, mon(0, 0), {"fullscreen customer off", "decorations customer on"}},
      {"side by side", {mon(0, 0), mon(1920, 0)}, mon(0, 0),
       {"position customer 1920,0", "decorations customer off", "fullscreen customer on"}},
      {"primary second", {mon(0, 0), mon(1920, 0)}, mon(1920, 0),
       {"position customer 0,0", "decorations customer off", "fullscreen customer on"}},
      {"three, primary in the middle", {mon(-1280, 0, 1280, 1024), mon(0, 0), mon(1920, 0)}, mon(0, 0),
       {"position customer -1280,0", "decorations customer off", "fullscreen customer on"}},
      {"mirrored", {mon(0, 0), mon(0, 0, 1280, 720)}, mon(0, 0), {}},
      {"no primary", {mon(0, 0), mon(1920, 0)}, std::nullopt,
       {"position customer 0,0", "decorations customer off", "fullscreen customer on"}},
  };
  for (const auto& c : cases) {
    App app;
    // The window already exists here, so no "build" line comes before the placement.
    app.w.visible["customer"] = false;
    app.w.monitors = c.monitors;
    app.w.primary = c.primary;
    auto r = toggle_customer_display_window(app);
    ASSERT_TRUE(r) << c.name;
    EXPECT_TRUE(*r) << c.name;
    // Without a till nothing takes the focus.
    std::vector<std::string> expected = c.placement;
    expected.push_back("show customer");
    EXPECT_EQ(app.w.calls, expected) << c.name;
  }
}

TEST(CustomerWindowPlacement, OnTheOnlyMonitorTheTillStaysInFrontWithTheKeys) {
  App app;
  app.w.visible["main"] = true;
  app.w.visible["customer"] = false;
  app.w.monitors = {mon(0, 0)};
  app.w.primary = mon(0, 0);
  EXPECT_EQ(toggle_customer_display_window(app), true);
  // The focus request has to come after the show, so that the till ends up with the keyboard and
  // not the window that has just appeared.
  EXPECT_EQ(app.w.calls, (std::vector<std::string>{"fullscreen customer off", "decorations customer on", "show customer",
                                                    "focus main"}));
}

TEST(CustomerWindowPlacement, WithTwoMonitorsItGoesWhereTheTillIsNotAndTheTillKeepsTheKeys) {
  struct Case {
    std::string name;
    std::optional<Monitor> till_on, primary;
    std::string position;
  };
  // The till's own monitor outranks the primary: with the till at 1920,0 the display goes to 0,0
  // although that is the primary. The primary decides when the till's monitor is unknown, and when
  // there is no primary the till's monitor is enough.
  const std::vector<Case> cases = {
      {"till on the primary", mon(0, 0), mon(0, 0), "position customer 1920,0"},
      {"till on the other monitor", mon(1920, 0), mon(0, 0), "position customer 0,0"},
      {"till's monitor unknown", std::nullopt, mon(0, 0), "position customer 1920,0"},
      {"till's monitor known, no primary", mon(0, 0), std::nullopt, "position customer 1920,0"},
  };
  for (const auto& c : cases) {
    App app;
    app.w.visible["main"] = true;
    app.w.visible["customer"] = false;
    app.w.monitors = {mon(0, 0), mon(1920, 0)};
    app.w.till_on = c.till_on;
    app.w.primary = c.primary;
    EXPECT_EQ(toggle_customer_display_window(app), true) << c.name;
    EXPECT_EQ(app.w.calls, (std::vector<std::string>{c.position, "decorations customer off", "fullscreen customer on",
                                                      "show customer", "focus main"}))
        << c.name;
  }
}

// A monitor unplugged and plugged back: the open display follows, the till
// keeps the keys; a hidden display stays hidden.
TEST(CustomerWindowPlacement, AnOpenDisplayFollowsMonitorsThatComeAndGo) {
  App app;
  app.w.visible["main"] = true;
  app.w.visible["customer"] = false;
  app.w.monitors = {mon(0, 0), mon(1920, 0)};
  app.w.till_on = mon(0, 0);
  app.w.primary = mon(0, 0);
  EXPECT_EQ(follow_monitors_with_customer_window(app), false);  // not open: nothing moves, nothing shows
  EXPECT_TRUE(app.w.calls.empty());
  ASSERT_EQ(toggle_customer_display_window(app), true);

  // Forgets the requests of the opening, so that the next comparison covers the monitor change
  // alone.
  app.w.calls.clear();
  app.w.monitors = {mon(0, 0)};
  // With one monitor left, the open display gives up fullscreen and gets its decorations back, as
  // if it had been opened there.
  EXPECT_EQ(follow_monitors_with_customer_window(app), true);
  EXPECT_EQ(app.w.calls, (std::vector<std::string>{"fullscreen customer off", "decorations customer on", "show customer",
                                                    "focus main"}));
  app.w.calls.clear();
  app.w.monitors = {mon(0, 0), mon(1920, 0)};
  // The second monitor's return gives the full placement again, position included, because the
  // display had become an ordinary window.
  EXPECT_EQ(follow_monitors_with_customer_window(app), true);
  EXPECT_EQ(app.w.calls, (std::vector<std::string>{"position customer 1920,0", "decorations customer off",
                                                    "fullscreen customer on", "show customer", "focus main"}));
  // Hidden with F4, it stays hidden whatever the monitors do.
  ASSERT_EQ(toggle_customer_display_window(app), false);
  app.w.calls.clear();
  app.w.monitors = {mon(0, 0)};
  EXPECT_EQ(follow_monitors_with_customer_window(app), false);
  EXPECT_TRUE(app.w.calls.empty());
}

TEST(CustomerWindowPlacement, ToggleOpenCloseAndRebuild) {
  App app;
  app.w.monitors = {mon(0, 0)};
  app.w.primary = mon(0, 0);
  // No window yet: close answers false and builds nothing; open builds it.
  EXPECT_EQ(close_customer_display_window(app), false);
  EXPECT_TRUE(app.w.calls.empty());
  EXPECT_EQ(open_customer_display_window(app), true);
  // Just the first request is compared: the build must precede any placement, which other tests
  // cover.
  EXPECT_EQ(app.w.calls.front(), "build customer Pelvaro - Müşteri Ekranı 1024x768");
  // Shown: the toggle hides it and keeps it.
  app.w.calls.clear();
  EXPECT_EQ(toggle_customer_display_window(app), false);
  EXPECT_EQ(app.w.calls, std::vector<std::string>{"hide customer"});
  EXPECT_TRUE(app.w.exists("customer"));
  // The hidden window is reused, so the toggle brings it back without building another.
  EXPECT_EQ(toggle_customer_display_window(app), true);
  EXPECT_EQ(close_customer_display_window(app), true);
  // Closing hides the window and does not destroy it, so it can be shown again later.
  EXPECT_FALSE(app.w.visible["customer"]);
}

TEST(CustomerWindowPlacement, MonitorListMarksThePrimary) {
  App app;
  app.w.monitors = {Monitor{std::nullopt, 1920, 1080, 0, 0}, Monitor{"HDMI-1", 1024, 768, 1920, 0}};
  // The primary is a copy of a listed monitor, so the list has to recognise it by its values. The
  // unnamed first entry also shows that a missing name becomes null.
  app.w.primary = app.w.monitors[1];
  EXPECT_EQ(json::to_json(*get_available_monitors(app)),
            R"([{"name":null,"is_primary":false,"width":1920,"height":1080,"x":0,"y":0},)"
            R"({"name":"HDMI-1","is_primary":true,"width":1024,"height":768,"x":1920,"y":0}])");
  // Without a primary nothing is marked, not even the entry that was marked a moment ago.
  app.w.primary.reset();
  EXPECT_EQ(get_available_monitors(app)->at(1).is_primary, false);
}

TEST(MainWindowControls, KioskToggleAndExplicitState) {
  App app;
  app.w.visible["main"] = true;
  app.w.fullscreen["main"] = true;
  // With no state given, the present one is flipped and the new one returned: fullscreen was on,
  // so the answer is false.
  EXPECT_EQ(toggle_kiosk_mode(app, std::nullopt), false);
  // Resizing and decorations are set opposite to fullscreen, and the three requests keep the same
  // order in both directions.
  EXPECT_EQ(app.w.calls, (std::vector<std::string>{"fullscreen main off", "resizable main on", "decorations main on"}));
  app.w.calls.clear();
  EXPECT_EQ(toggle_kiosk_mode(app, std::nullopt), true);
  EXPECT_EQ(app.w.calls, (std::vector<std::string>{"fullscreen main on", "resizable main off", "decorations main off"}));
  // An explicit state is the answer whatever came before; kiosk mode is already on here, and
  // asking for it again is no error.
  EXPECT_EQ(toggle_kiosk_mode(app, true), true);
  EXPECT_EQ(toggle_kiosk_mode(app, false), false);
  // This App has no "main" window, so even an explicit state ends in the error.
  App none;
  EXPECT_EQ(toggle_kiosk_mode(none, true).error(), "Ana kasa penceresi bulunamadı");
}

TEST(MainWindowControls, BringingForwardInTwoSteps) {
  App app;
  app.w.visible["main"] = true;
  bring_main_window_forward(app);
  // On-top is switched on just around the focus request and taken back afterwards, so the till
  // does not stay above other windows. When the focus succeeds, nothing follows the last wait.
  EXPECT_EQ(app.w.calls, (std::vector<std::string>{"unminimize main", "show main", "wait 150", "on-top main on",
                                                   "focus main", "on-top main off", "wait 150"}));
  app.w.calls.clear();
  app.w.focus_fails = true;
  // A refused focus still counts as success: the fallback is to ask for the user's attention, and
  // that is the last request made.
  EXPECT_TRUE(focus_main_window(app));
  EXPECT_EQ(app.w.calls.back(), "attention main");
  App none;
  bring_main_window_forward(none);
  // With no main window the call does nothing at all, not even start a timer.
  EXPECT_TRUE(none.w.calls.empty());
}

}  // namespace
}  // namespace pelvaro::shell
