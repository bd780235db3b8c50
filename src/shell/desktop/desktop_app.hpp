#pragma once
// The desktop program on GTK 3 and WebKitGTK: one application (single
// instance on the session bus), one web context shared by the windows
// "main" and "customer", the embedded front-end served at
// pelvaro://localhost/, and the bridge between the pages and the core.
//
// GTK is used from its main thread only. Window operations and events that
// commands start on other threads are handed to the main loop; a caller on
// the main thread runs them directly.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_handle.hpp"
#include "platform/raise_request.hpp"
#include "core/core.hpp"
#include "shell/app_config.hpp"

namespace pelvaro::shell {

struct DesktopOptions {
  bool automation = false;  // WebKitWebDriver may drive the main view
};

struct DesktopWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool fullscreen = false;  // the state asked for last, or reported by the window manager
  bool resizable = true;    // as asked; while full-screen it locks the window instead
  bool closable = false;
  int width = 0, height = 0;  // the windowed size it was created with
  bool center = false;
  std::optional<std::pair<int, int>> min_size;  // logical; applied only while windowed
  std::optional<std::pair<std::int32_t, std::int32_t>> position;  // physical, when set
  int home_monitor = -1;    // the monitor it opens on, when chosen at start
  bool grabbed = false;     // holds the seat's keyboard (while locked)
  guint lock_check = 0;     // the timer that keeps the grab while locked
};

class DesktopApp final : public platform::AppHandle, public platform::WindowHost {
 public:
  DesktopApp(AppContext context, DesktopOptions options);
  ~DesktopApp() override;

  // Runs the application; returns the process's exit code.
  int run(int argc, char** argv);

  // platform::AppHandle
  void emit(std::string_view event, std::string payload_json) override;
  platform::WindowHost* windows() override { return this; }
  // Quits the application from the main loop once `delay` has passed; run()
  // then returns `code`.
  void request_exit(int code, std::chrono::milliseconds delay) override;

  // platform::WindowHost
  bool exists(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<> build(const platform::WindowBuild& layout) override;
  [[nodiscard]] platform::WindowResult<std::vector<platform::Monitor>> available_monitors() override;
  [[nodiscard]] platform::WindowResult<std::optional<platform::Monitor>> primary_monitor() override;
  [[nodiscard]] platform::WindowResult<std::optional<platform::Monitor>> monitor_of(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<bool> is_visible(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<bool> is_fullscreen(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<bool> is_focused(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<> show(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<> hide(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<> set_focus(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<> set_position(std::string_view label, std::int32_t x, std::int32_t y) override;
  [[nodiscard]] platform::WindowResult<> set_fullscreen(std::string_view label, bool on) override;
  [[nodiscard]] platform::WindowResult<> set_decorations(std::string_view label, bool on) override;
  [[nodiscard]] platform::WindowResult<> set_resizable(std::string_view label, bool on) override;
  [[nodiscard]] platform::WindowResult<> set_always_on_top(std::string_view label, bool on) override;
  [[nodiscard]] platform::WindowResult<> unminimize(std::string_view label) override;
  [[nodiscard]] platform::WindowResult<> request_user_attention(std::string_view label) override;
  void after(std::chrono::milliseconds delay, std::function<void()> step) override;

  // Used by the GTK callbacks.
  const AppContext& context() const { return context_; }
  core::Core* core() { return core_.get(); }
  DesktopWindow* find(std::string_view label);
  void on_window_destroyed(DesktopWindow* w);
  // Ends the program as closing the main window does (SIGTERM, SIGINT,
  // SIGHUP): the main window goes, the core shuts down in order.
  void end_as_closing();
  // A close asked for by the user (the frame, Alt+F4, Ctrl+Q): refused while
  // the window is locked; with an open cart the user confirms it first.
  void ask_to_close();
  // The X connection is gone: the core shuts down in order, then the
  // process ends (the window system cannot go on without its display).
  [[noreturn]] void display_lost();
  // Locked (kiosk): full-screen and not resizable.
  static bool locked(const DesktopWindow* w) { return w->fullscreen && !w->resizable; }
  // While the main window is locked it holds the seat's keyboard, so the
  // window manager's keys (Alt+Tab, desktop switching, show desktop) reach
  // the page instead; the grab is let go when it is unlocked.
  void update_lock(DesktopWindow* w);
  // What the window manager may do with the window: a locked (kiosk) window
  // cannot be moved, resized, minimised or closed; a window that is not
  // closable offers no close.
  void apply_window_functions(DesktopWindow* w);
  // The window's size limits: none while full-screen (it fills its monitor),
  // its minimum size while windowed.
  void apply_size_hints(DesktopWindow* w);
  void on_page_message(DesktopWindow* w, JSCValue* message, WebKitScriptMessageReply* reply);
  WebKitWebView* automation_view();

 private:
  int on_command_line(GApplicationCommandLine* cmdline);
  int start_primary();
  void tell_start_notices();
  DesktopWindow* create_window(const WindowLayout& layout);
  // The monitor the main window opens on: the one it stood on when the
  // program last ended, else the primary one, else the first.
  int start_monitor();
  void remember_main_monitor();
  // Back to a window of its created size, made smaller to fit the work
  // area of its monitor, and centred there when it was created centred.
  void restore_windowed(DesktopWindow* w);
  void setup_web_context();
  // A later start on this database, without a session bus, asks through the
  // FIFO beside its lock file for the main window to come forward.
  void listen_for_raise_requests(const std::string& db_path);
  // The customer display follows monitors that come and go.
  void watch_monitors();
  // Runs fn on the main loop and waits for its answer; a closing program
  // answers with an error instead of waiting.
  template <class R>
  R on_main(std::function<R()> fn, R closing);

  AppContext context_;
  DesktopOptions options_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<core::Core> core_;
  std::map<std::string, std::unique_ptr<DesktopWindow>, std::less<>> windows_;
  std::vector<std::unique_ptr<DesktopWindow>> retired_;
  bool started_ = false;
  std::atomic<bool> closing_{false};
  bool software_gl_ = false;  // decided at start: views draw through cairo then
  std::atomic<int> requested_exit_{-1};  // the code asked for by request_exit, or -1
  GtkWidget* close_question_ = nullptr;  // "Kasadan çıkılsın mı?" while it is open
  platform::RaiseListener raise_listener_;
  guint raise_watch_ = 0;
  guint monitors_settle_ = 0;  // a placement waiting for the monitors to settle

  friend struct DesktopCallbacks;
};

// A start that cannot go on: `text` (with the error's diagnostic form) goes
// to the error stream and, when a display can be opened, `shown` (the user's
// words; `text` when empty) into a dialog that the user closes or that
// SIGTERM, SIGINT or SIGHUP ends. With `close_after_seconds` above 0 the
// dialog also closes by itself after that long, and on any key: a notice
// that no one needs to answer (it may stand over a locked till whose window
// holds the keyboard).
void report_start_failure(const std::string& text, const std::string& shown = {}, int close_after_seconds = 0);

// Runs fn(data) on the GTK main thread: at once when called there, else from
// an idle source of the main loop. (g_main_context_invoke would run it on the
// calling thread whenever it can take the context between two iterations.)
void invoke_on_main(GSourceFunc fn, gpointer data, GDestroyNotify destroy = nullptr);

// Registered on the web context: answers pelvaro://localhost/… from the
// embedded table.
void register_asset_scheme(WebKitWebContext* context, const AssetProvider* assets);

// The page side of the bridge: the document-start script of a view.
std::string bridge_user_script(std::string_view label);

// Answers an admitted shell operation ("plugin:event|listen") of a page.
[[nodiscard]] core::Outcome run_shell_operation(DesktopApp& app, DesktopWindow& caller, std::string_view operation,
                                  std::string_view args_json);

}  // namespace pelvaro::shell
