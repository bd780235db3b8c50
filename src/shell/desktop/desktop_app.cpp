/*
 * Runs the desktop program on GTK and WebKit: one application object, its windows with a web view
 * each, and the core behind them. run prepares the display and the signals and enters the main
 * loop; the first command line starts the core, the web context and the windows in that order, and
 * later ones only bring the main window forward. Window operations may come from other threads and
 * are carried to the main loop by on_main. Every orderly end raises closing_ before the core shuts
 * down, so that waiting threads give up.
 */
#include "shell/desktop/desktop_app.hpp"

#include <fmt/format.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <csignal>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string_view>

#include <unistd.h>

#include "core/single_program.hpp"
#include "db/database.hpp"
#include "db/open_failure.hpp"
#include "platform/data_dir.hpp"
#include "platform/desktop/link_scheme.hpp"
#include "platform/log.hpp"
#include "sales/draft_cart.hpp"
#include "shell/asset_serving.hpp"
#include "shell/customer_window.hpp"
#include "shell/main_window_controls.hpp"

namespace pelvaro::shell {

namespace {

// Exit status for a missing display, an application object that cannot be made or a core that does
// not start. A second copy that finds the database taken ends with 0 instead.
constexpr int kStartFailure = 101;
// How long a start-up notice that no one must answer stays.
constexpr int kNoticeCloseSeconds = 6;
// How long after a monitor comes or goes the customer display is placed.
constexpr guint kMonitorsSettleMs = 400;

// The FIFO beside the database's lock file that asks the running program
// forward.
std::string raise_fifo_path(const std::string& db_path) {
  // Made absolute so that copies started in different folders meet at the same file:
  // "/data/pos.db" gives "/data/pos.db.raise".
  return std::filesystem::absolute(db_path).string() + ".raise";
}
constexpr std::string_view kNoWindow = "pencere bulunamadı";

std::string app_url() { return std::string(kAppOrigin) + "/"; }

// Room left around a window of its created size for the window manager's
// frame, so that the frame too stays on its monitor.
constexpr int kFrameRoomWidth = 16;
constexpr int kFrameRoomHeight = 48;

// The program's own folder of window state and web data.
std::filesystem::path state_dir() {
  // Without a local data folder the state goes below the system's temporary one.
  std::filesystem::path base = platform::local_app_data().value_or(std::filesystem::temp_directory_path());
  return base / std::string(kIdentifier);
}

// Where the main window's monitor is kept between runs: "x y width height"
// of the monitor (logical units).
std::filesystem::path main_monitor_file() { return state_dir() / "main-monitor"; }

// The window at its created size, or smaller where the work area of `m`
// (the monitor less panels) cannot hold it with its frame; centred on `m`
// when it was created centred.
void fit_on_monitor(const DesktopWindow* w, GdkMonitor* m) {
  // For a window of 1280 x 800 and a work area of 1366 x 768, the width stays min(1280, 1350) =
  // 1280 and the height becomes min(800, 720) = 720. The lower bound of 1 keeps the size valid on
  // a tiny area.
  GdkRectangle area{};
  gdk_monitor_get_workarea(m, &area);
  const int width = std::max(1, std::min(w->width, area.width - kFrameRoomWidth));
  const int height = std::max(1, std::min(w->height, area.height - kFrameRoomHeight));
  gtk_window_resize(w->window, width, height);
  if (w->center) {
    // The frame's room is counted in: with the numbers above the left gap is (1366 - 1280 - 16) /
    // 2 = 35 and the top gap (768 - 720 - 48) / 2 = 0. The area's own origin is added because
    // monitors share one coordinate space.
    gtk_window_move(w->window, area.x + std::max(0, (area.width - width - kFrameRoomWidth) / 2),
                    area.y + std::max(0, (area.height - height - kFrameRoomHeight) / 2));
  }
}

// The one program whose display may go: set while its windows exist.
DesktopApp* g_display_owner = nullptr;

// Xlib calls this when the connection is broken. The display cannot be used any more, so the
// handler must not return into normal work; display_lost ends the process itself, and the exit
// here serves the case of no owner.
int on_display_lost(Display*) {
  if (g_display_owner) g_display_owner->display_lost();
  ::_exit(1);
}

// True where GL can only be drawn by the processor: Mesa told to, or no
// render node for a graphics card. Compositing there redraws whole frames
// for a one-second change of the header clock; cairo redraws only the
// changed region.
bool software_gl_only() {
  // An empty value or "0" counts as not forced.
  if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE"); forced && *forced && std::string_view(forced) != "0") {
    return true;
  }
  std::error_code ec;
  // A node such as "renderD128" proves a graphics card. A folder that is missing or cannot be read
  // sets `ec`, ends the loop and counts as no card.
  for (auto it = std::filesystem::directory_iterator("/dev/dri", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return false;
  }
  return true;
}

}  // namespace

// `text` goes to the error stream and `shown` to the dialog, which falls back to `text` when
// `shown` is empty. With zero seconds the dialog waits for the user; with more it closes by itself
// or at any key. It needs no running application, since gtk_dialog_run has a loop of its own.
void report_start_failure(const std::string& text, const std::string& shown, int close_after_seconds) {
  fmt::print(stderr, "{}\n", text);
  // Started from the desktop, nobody sees the error stream: the text is
  // shown too, in a plain dialog, when there is a display.
  if (!gtk_init_check(nullptr, nullptr)) return;
  const std::string& message = shown.empty() ? text : shown;
  // The message is passed through "%s", so a percent sign in it is not read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Kapat", GTK_RESPONSE_CLOSE);
  // Enter closes it, as the button would.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(kProductName).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Told to stop, the program closes the dialog and ends as the user's
  // Close would end it.
  const auto close = [](gpointer d) -> gboolean {
    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
    // The source stays alive after it has fired, because all of them are removed by id after the
    // dialog; an id that is already gone would draw a GLib warning.
    return G_SOURCE_CONTINUE;
  };
  std::vector<guint> stops;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) stops.push_back(g_unix_signal_add(sig, close, dialog));
  if (close_after_seconds > 0) {
    stops.push_back(g_timeout_add_seconds(static_cast<guint>(close_after_seconds), close, dialog));
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(+[](GtkWidget* d, GdkEvent*, gpointer) -> gboolean {
                       gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CLOSE);
                       return TRUE;
                     }),
                     nullptr);
  }
  gtk_dialog_run(GTK_DIALOG(dialog));
  for (const guint id : stops) g_source_remove(id);
  // The events still pending are worked off next, so that the dialog leaves the screen before the
  // caller goes on.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

// The GTK signal handlers, with access to the application.
struct DesktopCallbacks {
  static int command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer self) {
    return static_cast<DesktopApp*>(self)->on_command_line(cmdline);
  }

  static void destroyed(GtkWidget*, gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    auto* app = static_cast<DesktopApp*>(g_object_get_data(G_OBJECT(w->window), "pelvaro-app"));
    app->on_window_destroyed(w);
  }

  // A close request (Alt+F4, a frame's close) hides the customer window; for
  // the main window it is the user's close.
  static gboolean delete_requested(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    if (w->label == kCustomerLabel) {
      gtk_widget_hide(widget);
    } else {
      app_of(w)->ask_to_close();
    }
    // TRUE keeps GTK from destroying the window on its own. The main window goes only through
    // end_as_closing.
    return TRUE;
  }

  // Ctrl+Q on the main window closes it as the frame's close does.
  static gboolean key_pressed(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    // The mask drops Caps Lock and Num Lock, and the key is folded to lower case, so Ctrl+Q works
    // with Caps Lock on. Ctrl+Shift+Q does not match.
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (mods == GDK_CONTROL_MASK && gdk_keyval_to_lower(event->keyval) == GDK_KEY_q) {
      app_of(w)->ask_to_close();
      return TRUE;
    }
    return FALSE;
  }

  static void close_answered(GtkDialog* dialog, gint response, gpointer self) {
    auto* app = static_cast<DesktopApp*>(self);
    // Cleared before the dialog is destroyed, so that end_as_closing below does not destroy it a
    // second time.
    app->close_question_ = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (response == GTK_RESPONSE_ACCEPT) app->end_as_closing();
  }

  static void close_question_gone(GtkWidget* dialog, gpointer self) {
    auto* app = static_cast<DesktopApp*>(self);
    // Reached also when the dialog goes without an answer, with its parent or through
    // end_as_closing. The comparison keeps a newer question from being forgotten.
    if (app->close_question_ == dialog) app->close_question_ = nullptr;
  }

  static gboolean mapped(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    // The keyboard can be held only for a mapped window, so the lock of a window that starts
    // full-screen takes effect here.
    app_of(w)->update_lock(w);
    return FALSE;
  }

  static gboolean check_lock(gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    app_of(w)->update_lock(w);
    // update_lock clears lock_check when the lock has ended; the timer then stops too.
    return w->lock_check ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  static DesktopApp* app_of(DesktopWindow* w) {
    return static_cast<DesktopApp*>(g_object_get_data(G_OBJECT(w->window), "pelvaro-app"));
  }

  static void realized(GtkWidget*, gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    auto* app = static_cast<DesktopApp*>(g_object_get_data(G_OBJECT(w->window), "pelvaro-app"));
    // Window functions belong to the GdkWindow, which exists only from this point on.
    app->apply_window_functions(w);
  }

  static gboolean stop_signal(gpointer self) {
    static_cast<DesktopApp*>(self)->end_as_closing();
    // The source stays because run removes all three signal sources by id once the loop has ended.
    return G_SOURCE_CONTINUE;
  }

  static gboolean state_changed(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
      // The window manager has the last word: its report replaces the value that set_fullscreen
      // put down in advance.
      w->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
      app_of(w)->update_lock(w);
    }
    // A locked window cannot be minimised: it comes straight back.
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) &&
        w->label == kMainLabel && DesktopApp::locked(w)) {
      gtk_window_deiconify(w->window);
      gtk_window_present(w->window);
    }
    if ((event->changed_mask & GDK_WINDOW_STATE_FOCUSED) && (event->new_window_state & GDK_WINDOW_STATE_FOCUSED)) {
      // The hint set by request_user_attention has done its work once the window has the focus.
      gtk_window_set_urgency_hint(w->window, FALSE);
    }
    return FALSE;
  }

  static gboolean message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    auto* app = static_cast<DesktopApp*>(g_object_get_data(G_OBJECT(w->window), "pelvaro-app"));
    app->on_page_message(w, value, reply);
    // TRUE tells WebKit that the message is taken and that the reply is on_page_message's to give.
    return TRUE;
  }

  // Only our own pages load in a view; web links go to the user's browser.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    // Answers to requests are left to WebKit's own handling; only navigations and new windows are
    // decided here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    const std::string target = uri ? uri : "";
    // Even an address of our own is used only for a navigation in place. A request for a new
    // window falls through and is ignored.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (app_origin_path(target) || target == "about:blank")) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    // Only a link that the user clicked reaches the browser, and only when check_browser_url
    // accepts it; a page's script cannot send the user out by changing its address.
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        check_browser_url(target)) {
      if (auto opened = open_in_browser(target); !opened) {
        platform::logger("pelvaro_pos")->warn("bağlantı açılamadı: {}", opened.error());
      }
    }
    return TRUE;
  }

  // Without a view to answer with, a page's attempt to open a window comes to nothing.
  static GtkWidget* create_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  // The page comes back where it was: the same address, with its route.
  static void web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    platform::logger("pelvaro_pos")->error("sayfa süreci sonlandı; sayfa yeniden yükleniyor");
    const char* uri = webkit_web_view_get_uri(view);
    // An address outside our origin, or none at all, gives way to the start page.
    const std::string last = uri && app_origin_path(uri) ? std::string(uri) : app_url();
    webkit_web_view_load_uri(view, last.c_str());
  }

  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(kProductName).c_str());
    // These numbers repeat kVersion and must be changed together with it.
    webkit_application_info_set_version(info, 1, 0, 4);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), self);
  }

  static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<DesktopApp*>(self)->automation_view();
  }

  static gboolean run_step(gpointer data) {
    auto* step = static_cast<std::function<void()>*>(data);
    (*step)();
    return G_SOURCE_REMOVE;
  }
  // GLib calls this when the source goes, whether or not the step has run, so the function object
  // is freed in both cases.
  static void drop_step(gpointer data) { delete static_cast<std::function<void()>*>(data); }
};

DesktopApp::DesktopApp(AppContext context, DesktopOptions options)
    : context_(std::move(context)), options_(options) {}

// The web context goes first, while context_ still holds the asset provider that its scheme
// handler points to; members are destroyed only after this body.
DesktopApp::~DesktopApp() {
  if (app_) g_object_unref(app_);
  if (web_context_) g_object_unref(web_context_);
}

// Blocks until the program ends and answers its exit status. The main loop, the signal sources and
// the core's shutdown are all handled here, so a start that fails inside the loop comes back
// through the same path.
int DesktopApp::run(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    fmt::print(stderr, "Pelvaro POS başlatılamadı: ekran açılamadı (DISPLAY ile bir ekran gösterilmeli)\n");
    return kStartFailure;
  }
  // A lost display ends the program after the core has shut down in order
  // (GDK's own handler ends the process at once).
  g_display_owner = this;
  // Set after GTK is initialised, since GDK puts in its own handler while opening the display.
  XSetIOErrorHandler(on_display_lost);
  // A steady caret: a caret blinking in a focused field repaints the page
  // twice a second while nothing changes (the web views take the setting
  // from GTK's). The till's barcode field also gives up its focus when left
  // alone, since even a steady caret keeps the web view's frames running.
  if (GtkSettings* settings = gtk_settings_get_default()) g_object_set(settings, "gtk-cursor-blink", FALSE, nullptr);
  software_gl_ = software_gl_only();
  // With this flag the arguments of a later launch are sent over the session bus to the running
  // program and arrive there as another "command-line" signal.
  app_ = gtk_application_new(std::string(kIdentifier).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  if (!app_) {
    report_start_failure("error while building Pelvaro POS desktop application", "Pelvaro POS başlatılamadı.");
    return kStartFailure;
  }
  g_signal_connect(app_, "command-line", G_CALLBACK(DesktopCallbacks::command_line), this);
  const guint term = g_unix_signal_add(SIGTERM, DesktopCallbacks::stop_signal, this);
  const guint intr = g_unix_signal_add(SIGINT, DesktopCallbacks::stop_signal, this);
  const guint hup = g_unix_signal_add(SIGHUP, DesktopCallbacks::stop_signal, this);
  const int status = g_application_run(G_APPLICATION(app_), argc, argv);
  // Raised before the core shuts down: a thread waiting in on_main looks at this flag, and the
  // loop that would have run its call has stopped.
  closing_ = true;
  g_source_remove(term);
  g_source_remove(intr);
  g_source_remove(hup);
  if (core_) core_->shutdown();
  // A negative value means that no exit was requested; otherwise the requested code goes before
  // the loop's own status.
  const int requested = requested_exit_.load();
  return requested >= 0 ? requested : status;
}

// Called for the first launch and for each later one that the bus hands over. What it returns is
// the exit status of the launch in question.
int DesktopApp::on_command_line(GApplicationCommandLine* cmdline) {
  if (g_application_command_line_get_is_remote(cmdline) || started_) {
    // A second launch: its arguments (a pelvaro:// link, say) only bring the
    // main window forward; they never reach a page.
    bring_main_window_forward(*this);
    return 0;
  }
  started_ = true;
  return start_primary();
}

// Starts everything the first launch needs. The database is claimed before the core opens it, the
// core runs before any page can send it a message, and the web context exists before the views
// made in it. An early return leaves no window open, so the application's loop ends by itself and
// run returns the status given here.
int DesktopApp::start_primary() {
  const auto& schemes = context_.config.link_schemes;
  for (const auto& scheme : schemes) {
    auto registered = platform::register_link_scheme(scheme, kIdentifier, kProductName, platform::own_executable());
    if (!registered) {
      // A link scheme that cannot be registered is not worth stopping the till for; the first
      // failure ends the attempts.
      platform::logger("pelvaro_pos")->warn("pelvaro:// şeması kaydedilemedi: {}", registered.error());
      break;
    }
  }
  core::StartOptions options;
  options.db_path = db::resolve_database_path();
  // Without a session bus the single-instance hand-over above cannot reach a
  // running copy: the lock beside the database keeps this one from starting.
  if (auto claimed = core::claim_database_for_this_program(*options.db_path); !claimed) {
    // The running copy is asked to come forward; this one only says why it
    // ends. When none can be asked, a notice that closes by itself: nothing
    // may wait on a cashier over a till that holds the keyboard.
    if (platform::ask_running_program_forward(raise_fifo_path(*options.db_path))) {
      fmt::print(stderr, "{}\n", claimed.error());
      return 0;
    }
    report_start_failure(claimed.error(), {}, kNoticeCloseSeconds);
    return 0;
  }
  auto started = core::Core::start(options);
  if (!started) {
    // The error stream gets the reason from start_failure_reason, the dialog the error's display
    // text.
    report_start_failure(fmt::format("Pelvaro SQLite veritabanı motoru başlatılamadı: {}", db::start_failure_reason(started.error())),
                         fmt::format("Pelvaro SQLite veritabanı motoru başlatılamadı: {}", started.error().display()));
    return kStartFailure;
  }
  core_ = std::move(*started);
  setup_web_context();
  for (const auto& layout : context_.config.windows) create_window(layout);
  listen_for_raise_requests(*options.db_path);
  watch_monitors();
  // Comes after the loop that created the windows, so that the till and not the customer window is
  // in front; the notices then open over it.
  bring_main_window_forward(*this);
  tell_start_notices();
  return 0;
}

void DesktopApp::listen_for_raise_requests(const std::string& db_path) {
  // A database in memory has no file for another copy to meet at, so there is nothing to listen
  // on.
  if (db::is_memory_path(db_path)) return;
  auto listener = platform::RaiseListener::open(raise_fifo_path(db_path));
  if (!listener) {
    platform::logger("pelvaro_pos")->warn("öne getirme isteği dosyası açılamadı: {}", listener.error());
    return;
  }
  raise_listener_ = std::move(*listener);
  // The listener is kept as a member because the watch uses its descriptor for as long as it runs.
  // If it cannot be opened, only the coming forward on request is lost.
  raise_watch_ = g_unix_fd_add(
      raise_listener_.fd(), G_IO_IN,
      +[](gint, GIOCondition, gpointer self) -> gboolean {
        auto* app = static_cast<DesktopApp*>(self);
        // The pending requests are drained first, since unread input would wake the watch again at
        // once. Several requests read together raise the window once.
        if (app->raise_listener_.drain() > 0 && !app->closing_) bring_main_window_forward(*app);
        return G_SOURCE_CONTINUE;
      },
      this);
}

void DesktopApp::watch_monitors() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return;
  // A monitor plugged in or out: once the window manager has settled the
  // new layout, an open customer display takes its place again.
  const auto changed = +[](GdkDisplay*, GdkMonitor*, gpointer self) {
    auto* app = static_cast<DesktopApp*>(self);
    // Each change starts the wait anew, so a burst leads to one placement: a monitor that goes at
    // 0 ms and another that comes at 150 ms are handled together at 550 ms.
    if (app->monitors_settle_) g_source_remove(app->monitors_settle_);
    app->monitors_settle_ = g_timeout_add(
        kMonitorsSettleMs,
        +[](gpointer self) -> gboolean {
          auto* app = static_cast<DesktopApp*>(self);
          // This timer ends with the return below, so its id must not be left for the next change
          // to remove.
          app->monitors_settle_ = 0;
          if (!app->closing_) (void)follow_monitors_with_customer_window(*app);
          return G_SOURCE_REMOVE;
        },
        self);
  };
  g_signal_connect(d, "monitor-added", G_CALLBACK(changed), this);
  g_signal_connect(d, "monitor-removed", G_CALLBACK(changed), this);
}

// What the start did that the user is told of (an unfinished import taken
// out), each in a dialog over the main window that does not hold the pages.
void DesktopApp::tell_start_notices() {
  DesktopWindow* main = find(kMainLabel);
  for (const auto& notice : core_->notices()) {
    fmt::print(stderr, "{}\n", notice);
    // Without a main window the notice still reaches the error stream.
    if (!main) continue;
    GtkWidget* d = gtk_message_dialog_new(main->window, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_CLOSE, "%s", notice.c_str());
    gtk_window_set_title(GTK_WINDOW(d), std::string(kProductName).c_str());
    g_signal_connect(d, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(d);
  }
}

void DesktopApp::setup_web_context() {
  const std::filesystem::path base = state_dir();
  (void)platform::create_private_dirs(base);
  const std::string data = (base / "webview").string();
  const std::string cache = (base / "webview-cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  // The web context keeps its own reference to the data manager.
  g_object_unref(manager);
  // Must be done before the first view loads, since the start page itself has an address of this
  // scheme.
  register_asset_scheme(web_context_, context_.assets.get());
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(DesktopCallbacks::automation_started), this);
  }
}

// Builds one window with its view and starts loading its page. The fields of `w` are filled first
// because the size hints, the placement and the lock are worked out from them. The label must be
// free: a second window under the same label would free the record that the first one's signal
// handlers still point to, which is why build looks for it beforehand.
DesktopWindow* DesktopApp::create_window(const WindowLayout& layout) {
  auto owned = std::make_unique<DesktopWindow>();
  DesktopWindow* w = owned.get();
  w->label = layout.label;
  w->resizable = layout.resizable;
  w->closable = layout.closable;
  w->width = layout.width;
  w->height = layout.height;
  w->center = layout.center;
  if (layout.min_width && layout.min_height) w->min_size = std::pair{*layout.min_width, *layout.min_height};
  w->fullscreen = layout.fullscreen;
  const bool main = layout.label == kMainLabel;
  // A main window that starts full-screen starts locked.
  if (main && layout.fullscreen) w->resizable = false;
  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The handlers below get only `w`; this entry leads them back to the application, so it is set
  // before any signal is connected.
  g_object_set_data(G_OBJECT(w->window), "pelvaro-app", this);
  gtk_window_set_application(w->window, app_);
  gtk_window_set_title(w->window, layout.title.c_str());
  gtk_window_set_default_size(w->window, layout.width, layout.height);
  apply_size_hints(w);
  // The main window opens on its own monitor, not on the one under the
  // pointer (which X leaves in the middle of the whole screen).
  GdkDisplay* display = gdk_display_get_default();
  if (main) w->home_monitor = start_monitor();
  if (w->home_monitor >= 0 && display) {
    // The home monitor also matters for a full-screen window: its windowed size and place are
    // settled here, before it fills the monitor.
    fit_on_monitor(w, gdk_display_get_monitor(display, w->home_monitor));
  } else if (layout.center) {
    gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  }
  // The customer display never takes the keys from the till.
  if (!main) gtk_window_set_focus_on_map(w->window, FALSE);
  gtk_window_set_deletable(w->window, layout.closable);
  gtk_window_set_decorated(w->window, layout.decorations && !locked(w));

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injected at document start, so that the bridge is there before the page's own scripts run, and
  // into the top frame only. The label tells the script which window it is in.
  WebKitUserScript* script =
      webkit_user_script_new(bridge_user_script(layout.label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "pelvaro", nullptr);
  // The part after "::" must be the name registered on the line above; messages come in under that
  // name alone.
  g_signal_connect(content, "script-message-with-reply-received::pelvaro", G_CALLBACK(DesktopCallbacks::message),
                   w);
  // Automation drives only the main window's view. The property can be set only while the view is
  // created, hence g_object_new.
  const bool driven = options_.automation && layout.label == kMainLabel;
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content, "is-controlled-by-automation", driven, nullptr));
  g_object_unref(content);
  if (software_gl_) {
    // See software_gl_only: without a graphics card, redrawing only the changed region costs less
    // than compositing whole frames.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(w->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (const char* console = std::getenv("PELVARO_WEB_CONSOLE"); console && *console == '1') {
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(w->view), TRUE);
  }
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(DesktopCallbacks::decide_policy), this);
  g_signal_connect(w->view, "create", G_CALLBACK(DesktopCallbacks::create_view), this);
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(DesktopCallbacks::web_process_gone), this);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

  g_signal_connect(w->window, "destroy", G_CALLBACK(DesktopCallbacks::destroyed), w);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(DesktopCallbacks::delete_requested), w);
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(DesktopCallbacks::state_changed), w);
  // Connected to run after GTK's own handler, since that is what creates the GdkWindow that
  // apply_window_functions needs.
  g_signal_connect_after(w->window, "realize", G_CALLBACK(DesktopCallbacks::realized), w);
  if (main) {
    g_signal_connect(w->window, "key-press-event", G_CALLBACK(DesktopCallbacks::key_pressed), w);
    g_signal_connect(w->window, "map-event", G_CALLBACK(DesktopCallbacks::mapped), w);
  }

  if (layout.fullscreen && w->home_monitor >= 0) {
    // Named by its index so that the window manager does not choose another monitor.
    gtk_window_fullscreen_on_monitor(w->window, gtk_window_get_screen(w->window), w->home_monitor);
  } else if (layout.fullscreen) {
    gtk_window_fullscreen(w->window);
  }
  // Both windows load the same address; the label in the bridge script is what tells them apart.
  webkit_web_view_load_uri(w->view, app_url().c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  if (layout.visible) gtk_widget_show(GTK_WIDGET(w->window));
  // From here on find sees the window, and the map owns its record until the window is destroyed.
  windows_[layout.label] = std::move(owned);
  return w;
}

// Takes the record out of the map once GTK destroys a window. For the main window this is also the
// end of the program: closing_ goes up and the loop is told to quit, and run then shuts the core
// down. Losing the customer window ends nothing.
void DesktopApp::on_window_destroyed(DesktopWindow* w) {
  const bool main = w->label == kMainLabel;
  auto it = windows_.find(w->label);
  if (it == windows_.end()) return;
  // The timer holds `w` and would go on asking about a window that no longer exists.
  if (w->lock_check) g_source_remove(w->lock_check);
  w->lock_check = 0;
  // Freed with the application: GTK may still hold the pointer while the
  // window's children go.
  retired_.push_back(std::move(it->second));
  windows_.erase(it);
  if (main) {
    closing_ = true;
    g_application_quit(G_APPLICATION(app_));
  }
}

// The one way out for the user's close, an accepted question and a stop signal. It asks nothing,
// neither about an open cart nor about the lock; ask_to_close does that beforehand.
void DesktopApp::end_as_closing() {
  if (close_question_) gtk_widget_destroy(close_question_);
  if (DesktopWindow* main = find(kMainLabel)) {
    // Done while the window still exists, since its monitor is found through its GdkWindow.
    remember_main_monitor();
    gtk_widget_destroy(GTK_WIDGET(main->window));  // on_window_destroyed quits
    return;
  }
  // With no main window there is no destroy handler to end the loop, so it is ended directly.
  closing_ = true;
  g_application_quit(G_APPLICATION(app_));
}

void DesktopApp::ask_to_close() {
  DesktopWindow* main = find(kMainLabel);
  if (!main || closing_ || locked(main)) return;  // a locked till stays
  // A second request brings the open question forward instead of asking twice.
  if (close_question_) {
    gtk_window_present(GTK_WINDOW(close_question_));
    return;
  }
  // The till keeps its open cart in the core's draft; a draft that cannot
  // be read counts as open, so the user is asked.
  const bool cart_open = core_ && [&] {
    auto draft = sales::pooled_draft_cart(core_->db());
    return !draft || draft->has_value();
  }();
  // Without an open cart, or before the core has started, there is nothing to ask about.
  if (!cart_open) {
    end_as_closing();
    return;
  }
  GtkWidget* q = gtk_message_dialog_new(main->window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                        GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", "Kasadan çıkılsın mı?");
  gtk_dialog_add_buttons(GTK_DIALOG(q), "_Vazgeç", GTK_RESPONSE_CANCEL, "_Çık", GTK_RESPONSE_ACCEPT, nullptr);
  // Enter keeps the till open; leaving takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(q), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(q), std::string(kProductName).c_str());
  g_signal_connect(q, "response", G_CALLBACK(DesktopCallbacks::close_answered), this);
  g_signal_connect(q, "destroy", G_CALLBACK(DesktopCallbacks::close_question_gone), this);
  close_question_ = q;
  // Shown without waiting: the pages go on working, and the answer arrives in close_answered.
  gtk_widget_show(q);
}

// Runs inside Xlib's error handler, so it touches no window and does not quit through the loop.
// The flag goes up first to release threads waiting in on_main, then the core is shut down, and
// the process ends without the usual exit handlers, which might still use the lost display.
void DesktopApp::display_lost() {
  closing_ = true;
  platform::logger("pelvaro_pos")->error("ekran bağlantısı koptu; program kapanıyor");
  if (core_) core_->shutdown();
  ::_exit(1);
}

// Brings the keyboard hold in line with the window's present state and may be called at any time.
// It is called after each change that matters: mapping, full screen, resizability and the timer's
// tick. Windows other than the main one are never held.
void DesktopApp::update_lock(DesktopWindow* w) {
  if (w->label != kMainLabel) return;
  GdkDisplay* d = gdk_display_get_default();
  GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
  // All conditions must be met at once. closing_ is one of them, so a program that is ending lets
  // go of the keyboard.
  const bool hold = seat && gw && locked(w) && !closing_ && gtk_widget_get_mapped(GTK_WIDGET(w->window));
  if (!hold) {
    // Only a hold that was taken here is given back; otherwise one that a menu has taken could be
    // ended.
    if (w->grabbed && seat) gdk_seat_ungrab(seat);
    w->grabbed = false;
    if (w->lock_check) g_source_remove(w->lock_check);
    w->lock_check = 0;
    return;
  }
  // Taken again whenever it is not held: a grab ends when the window is
  // unmapped, and a menu of the page takes it for itself while it is open.
  GdkDevice* keyboard = gdk_seat_get_keyboard(seat);
  if (keyboard && !gdk_display_device_is_grabbed(d, keyboard)) {
    // Another program may have the keyboard at this moment. The failure is only noted, and the
    // timer below tries again after a second.
    w->grabbed = gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE, nullptr, nullptr, nullptr, nullptr) ==
                 GDK_GRAB_SUCCESS;
  }
  if (!w->lock_check) w->lock_check = g_timeout_add_seconds(1, DesktopCallbacks::check_lock, w);
}

// Answers the index of the monitor to open on: the remembered one, else the primary one, else the
// first. Without a display or a monitor it is -1, and the caller then leaves the placement to the
// window manager.
int DesktopApp::start_monitor() {
  GdkDisplay* d = gdk_display_get_default();
  const int n = d ? gdk_display_get_n_monitors(d) : 0;
  if (n == 0) return -1;
  std::ifstream in(main_monitor_file());
  int x = 0, y = 0, width = 0, height = 0;
  // A missing or damaged file fails this read and counts as nothing remembered.
  if (in >> x >> y >> width >> height) {
    for (int i = 0; i < n; ++i) {
      GdkRectangle r{};
      gdk_monitor_get_geometry(gdk_display_get_monitor(d, i), &r);
      // All four numbers must agree. With "1920 0 1920 1080" on file, a monitor at the same corner
      // but of 1280 x 1024 is not taken for the old one.
      if (r.x == x && r.y == y && r.width == width && r.height == height) return i;
    }
  }
  GdkMonitor* primary = gdk_display_get_primary_monitor(d);
  for (int i = 0; i < n; ++i) {
    if (gdk_display_get_monitor(d, i) == primary) return i;
  }
  return 0;
}

void DesktopApp::remember_main_monitor() {
  DesktopWindow* main = find(kMainLabel);
  GdkDisplay* d = gdk_display_get_default();
  GdkWindow* gw = main ? gtk_widget_get_window(GTK_WIDGET(main->window)) : nullptr;
  // A window that was never realised has no monitor to write down; an earlier file then stays as
  // it is.
  if (!d || !gw) return;
  GdkRectangle r{};
  // Kept in GDK's logical units, without the scaling of monitor_info, because start_monitor
  // compares it with the same unscaled geometry.
  gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(d, gw), &r);
  (void)platform::create_private_dirs(state_dir());
  std::ofstream out(main_monitor_file(), std::ios::trunc);
  out << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height << '\n';
}

void DesktopApp::restore_windowed(DesktopWindow* w) {
  GdkDisplay* d = gdk_display_get_default();
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
  // With no GdkWindow there is no monitor to fit on, so the created size is taken unchanged.
  if (!d || !gw) {
    gtk_window_resize(w->window, w->width, w->height);
    return;
  }
  fit_on_monitor(w, gdk_display_get_monitor_at_window(d, gw));
}

// Tells the window manager what it may offer. A full-screen window that may not be resized gets no
// function at all, so it cannot be moved, minimised or closed from there. Must be called again
// whenever fullscreen or resizable changes.
void DesktopApp::apply_window_functions(DesktopWindow* w) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
  if (!gw) return;  // applied when the window is realised
  if (w->fullscreen && !w->resizable) {
    gdk_window_set_functions(gw, static_cast<GdkWMFunction>(0));
  } else if (!w->closable) {
    // Together with GDK_FUNC_ALL, a further flag names what is taken away.
    gdk_window_set_functions(gw, static_cast<GdkWMFunction>(GDK_FUNC_ALL | GDK_FUNC_CLOSE));  // all but close
  } else {
    gdk_window_set_functions(gw, GDK_FUNC_ALL);
  }
}

void DesktopApp::apply_size_hints(DesktopWindow* w) {
  // The smallest size applies only while windowed; in full screen the hints are cleared, so that a
  // monitor smaller than that can still be filled.
  if (w->min_size && !w->fullscreen) {
    GdkGeometry g{};
    g.min_width = w->min_size->first;
    g.min_height = w->min_size->second;
    gtk_window_set_geometry_hints(w->window, nullptr, &g, GDK_HINT_MIN_SIZE);
  } else {
    gtk_window_set_geometry_hints(w->window, nullptr, nullptr, static_cast<GdkWindowHints>(0));
  }
  // A window that may not be resized keeps its size only while windowed: a
  // fixed size would keep a full-screen window from filling its monitor.
  gtk_window_set_resizable(w->window, w->fullscreen || w->resizable);
}

DesktopWindow* DesktopApp::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WebKitWebView* DesktopApp::automation_view() {
  DesktopWindow* w = find(kMainLabel);
  return w ? w->view : nullptr;
}

// Runs `fn` on the main loop: at once when already on it, otherwise as a queued source. In both
// cases `destroy` is called after `fn`, so after a call on the main thread `data` may already be
// gone.
void invoke_on_main(GSourceFunc fn, gpointer data, GDestroyNotify destroy) {
  if (g_main_context_is_owner(g_main_context_default())) {
    fn(data);
    if (destroy) destroy(data);
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, fn, data, destroy);
}

// ---- window operations ----

namespace {

// One call on its way to the main loop; `done` wakes the thread that waits for it.
struct MainCall {
  std::function<void()> fn;
  std::promise<void> done;
};

gboolean run_main_call(gpointer data) {
  auto* call = static_cast<MainCall*>(data);
  call->fn();
  // Set only after the function has stored its result, so the waiting thread never wakes too
  // early.
  call->done.set_value();
  return G_SOURCE_REMOVE;
}

double scale_of(GdkMonitor* m) { return std::max(1, gdk_monitor_get_scale_factor(m)); }

// GDK gives logical units and the window host is answered in device pixels: a monitor of 1280 x
// 720 at x = 1280 with scale 2 becomes 2560 x 1440 at x = 2560. set_position divides by the scale
// again.
platform::Monitor monitor_info(GdkMonitor* m) {
  GdkRectangle r{};
  gdk_monitor_get_geometry(m, &r);
  const double s = scale_of(m);
  platform::Monitor out;
  if (const char* model = gdk_monitor_get_model(m)) out.name = model;
  out.width = static_cast<std::uint32_t>(std::lround(r.width * s));
  out.height = static_cast<std::uint32_t>(std::lround(r.height * s));
  out.x = static_cast<std::int32_t>(std::lround(r.x * s));
  out.y = static_cast<std::int32_t>(std::lround(r.y * s));
  return out;
}

}  // namespace

// Runs `fn` on the main loop and waits for its answer, or answers `closing` when the program is
// ending. GTK may be used only from the main thread, so the window operations below go through
// here. A call from the main thread runs directly; waiting there would block the very loop that
// has to do the work.
template <class R>
R DesktopApp::on_main(std::function<R()> fn, R closing) {
  if (g_main_context_is_owner(g_main_context_default())) return fn();
  if (closing_) return closing;
  // Shared between both sides, so a call that runs after the waiting thread has given up still has
  // a place for its result.
  auto result = std::make_shared<std::optional<R>>();
  auto* call = new MainCall{[fn = std::move(fn), result] { result->emplace(fn()); }, {}};
  auto done = call->done.get_future();
  invoke_on_main(run_main_call, call, [](gpointer p) { delete static_cast<MainCall*>(p); });
  // The wait is cut into steps of 50 ms because the loop may stop without ever running the call;
  // closing_ is looked at between them.
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (closing_) return closing;
  }
  // A queued call that is dropped destroys its promise, which makes the future ready without a
  // result. done.get() would throw in that case, so it is not called.
  if (!result->has_value()) return closing;  // the main loop ended first
  return std::move(**result);
}

// Wraps the body of a window operation: it runs on the main loop with `w` already looked up there,
// or answers an error when no window has that label. The body comes in as variable arguments
// because commas inside it would otherwise split it.
#define PELVARO_ON_WINDOW(R, ...)                                                                        \
  on_main<R>(                                                                                              \
      [&, label = std::string(label)]() -> R {                                                            \
        DesktopWindow* w = find(label);                                                                    \
        if (!w) return std::unexpected(std::string(kNoWindow));                                           \
        __VA_ARGS__                                                                                        \
      },                                                                                                   \
      std::unexpected(std::string("program kapanıyor")))

bool DesktopApp::exists(std::string_view label) {
  return on_main<bool>([&, label = std::string(label)] { return find(label) != nullptr; }, false);
}

platform::WindowResult<> DesktopApp::build(const platform::WindowBuild& b) {
  return on_main<platform::WindowResult<>>(
      [&]() -> platform::WindowResult<> {
        // A window that exists already is a success, so callers may ask twice.
        if (find(b.label)) return {};
        if (!core_) return std::unexpected(std::string("program hazır değil"));
        WindowLayout layout;
        layout.label = b.label;
        layout.url = b.page;
        layout.title = b.title;
        layout.width = b.width;
        layout.height = b.height;
        layout.resizable = b.resizable;
        // Always built hidden; the caller places it and then calls show.
        layout.visible = false;
        create_window(layout);
        return {};
      },
      std::unexpected(std::string("program kapanıyor")));
}

platform::WindowResult<std::vector<platform::Monitor>> DesktopApp::available_monitors() {
  using R = platform::WindowResult<std::vector<platform::Monitor>>;
  return on_main<R>(
      []() -> R {
        GdkDisplay* d = gdk_display_get_default();
        if (!d) return std::unexpected(std::string("ekran bulunamadı"));
        std::vector<platform::Monitor> out;
        for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i) {
          out.push_back(monitor_info(gdk_display_get_monitor(d, i)));
        }
        return out;
      },
      std::unexpected(std::string("program kapanıyor")));
}

platform::WindowResult<std::optional<platform::Monitor>> DesktopApp::primary_monitor() {
  using R = platform::WindowResult<std::optional<platform::Monitor>>;
  return on_main<R>(
      []() -> R {
        GdkDisplay* d = gdk_display_get_default();
        if (!d) return std::unexpected(std::string("ekran bulunamadı"));
        GdkMonitor* m = gdk_display_get_primary_monitor(d);
        // No primary monitor is a valid answer and not an error; callers get an empty optional.
        if (!m) return std::optional<platform::Monitor>{};
        return std::optional<platform::Monitor>{monitor_info(m)};
      },
      std::unexpected(std::string("program kapanıyor")));
}

platform::WindowResult<std::optional<platform::Monitor>> DesktopApp::monitor_of(std::string_view label) {
  using R = platform::WindowResult<std::optional<platform::Monitor>>;
  // A realised window is asked for its real monitor. Before that, the monitor chosen at creation
  // stands in, as long as its index still exists; otherwise the answer is empty.
  return PELVARO_ON_WINDOW(R, {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::optional<platform::Monitor>{};
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
    if (gw) return std::optional<platform::Monitor>{monitor_info(gdk_display_get_monitor_at_window(d, gw))};
    if (w->home_monitor >= 0 && w->home_monitor < gdk_display_get_n_monitors(d)) {
      return std::optional<platform::Monitor>{monitor_info(gdk_display_get_monitor(d, w->home_monitor))};
    }
    return std::optional<platform::Monitor>{};
  });
}

platform::WindowResult<bool> DesktopApp::is_visible(std::string_view label) {
  // Tells whether the window is shown, not whether it can be seen: a minimised or covered one
  // counts as visible.
  return PELVARO_ON_WINDOW(platform::WindowResult<bool>, { return gtk_widget_get_visible(GTK_WIDGET(w->window)) != FALSE; });
}

platform::WindowResult<bool> DesktopApp::is_fullscreen(std::string_view label) {
  return PELVARO_ON_WINDOW(platform::WindowResult<bool>, { return w->fullscreen; });
}

platform::WindowResult<bool> DesktopApp::is_focused(std::string_view label) {
  return PELVARO_ON_WINDOW(platform::WindowResult<bool>, { return gtk_window_is_active(w->window) != FALSE; });
}

platform::WindowResult<> DesktopApp::show(std::string_view label) {
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    gtk_widget_show(GTK_WIDGET(w->window));
    return {};
  });
}

platform::WindowResult<> DesktopApp::hide(std::string_view label) {
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    gtk_widget_hide(GTK_WIDGET(w->window));
    return {};
  });
}

platform::WindowResult<> DesktopApp::set_focus(std::string_view label) {
  // Window managers may refuse the focus to a request without a proper time stamp, so on X11 the
  // server's present time is fetched for it.
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    guint32 time = GDK_CURRENT_TIME;
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
    if (gw && GDK_IS_X11_WINDOW(gw)) time = gdk_x11_get_server_time(gw);
    gtk_window_present_with_time(w->window, time);
    return {};
  });
}

platform::WindowResult<> DesktopApp::set_position(std::string_view label, std::int32_t x, std::int32_t y) {
  // The position comes in device pixels and GTK moves in logical units: x = 2560 at scale 2 moves
  // to 1280. The undivided pair is kept because set_fullscreen compares it with the corners from
  // monitor_info.
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w->window)));
    gtk_window_move(w->window, x / scale, y / scale);
    w->position = std::pair{x, y};
    return {};
  });
}

platform::WindowResult<> DesktopApp::set_fullscreen(std::string_view label, bool on) {
  // The flag is set before the window manager confirms it, since the hints, the functions and the
  // lock are worked out from it; state_changed corrects it later. The hints must be loosened
  // before the window goes full-screen, or a fixed size would stand in the way.
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    const bool was = w->fullscreen;
    w->fullscreen = on;
    apply_size_hints(w);
    apply_window_functions(w);
    update_lock(w);
    if (!on) {
      gtk_window_unfullscreen(w->window);
      update_lock(w);
      // Back to the placement it was created with, within its monitor.
      if (was && w->width > 0 && w->height > 0) restore_windowed(w);
      return {};
    }
    GdkDisplay* d = gdk_display_get_default();
    if (!d) {
      gtk_window_fullscreen(w->window);
      return {};
    }
    // The monitor the window was placed on, else the one it stands on.
    GdkMonitor* target = nullptr;
    if (w->position) {
      for (int i = 0, n = gdk_display_get_n_monitors(d); i < n && !target; ++i) {
        const platform::Monitor m = monitor_info(gdk_display_get_monitor(d, i));
        // Only an exact corner counts. If that monitor is gone, the one under the window is used,
        // and failing that GTK chooses.
        if (w->position->first == m.x && w->position->second == m.y) target = gdk_display_get_monitor(d, i);
      }
    }
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
    if (!target && gw) target = gdk_display_get_monitor_at_window(d, gw);
    for (int i = 0, n = gdk_display_get_n_monitors(d); i < n && target; ++i) {
      // GTK wants the monitor's index, so the pointer found above is looked up once more.
      if (gdk_display_get_monitor(d, i) == target) {
        gtk_window_fullscreen_on_monitor(w->window, gtk_window_get_screen(w->window), i);
        return {};
      }
    }
    gtk_window_fullscreen(w->window);
    return {};
  });
}

platform::WindowResult<> DesktopApp::set_decorations(std::string_view label, bool on) {
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    gtk_window_set_decorated(w->window, on);
    return {};
  });
}

platform::WindowResult<> DesktopApp::set_resizable(std::string_view label, bool on) {
  // For a full-screen main window this also decides about the lock, so the functions and the
  // keyboard hold are worked out again.
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    w->resizable = on;
    apply_size_hints(w);
    apply_window_functions(w);
    update_lock(w);
    return {};
  });
}

platform::WindowResult<> DesktopApp::set_always_on_top(std::string_view label, bool on) {
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    gtk_window_set_keep_above(w->window, on);
    return {};
  });
}

platform::WindowResult<> DesktopApp::unminimize(std::string_view label) {
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    gtk_window_deiconify(w->window);
    return {};
  });
}

platform::WindowResult<> DesktopApp::request_user_attention(std::string_view label) {
  // A window that has the focus needs no hint. One that is set goes away in state_changed when the
  // focus arrives.
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    if (!gtk_window_is_active(w->window)) gtk_window_set_urgency_hint(w->window, TRUE);
    return {};
  });
}

#undef PELVARO_ON_WINDOW

void DesktopApp::request_exit(int code, std::chrono::milliseconds delay) {
  int none = -1;
  // -1 stands for "no request", so a negative code is stored as 1. After request_exit(-3) the
  // status is 1, and a later request_exit(0) changes nothing.
  if (!requested_exit_.compare_exchange_strong(none, code < 0 ? 1 : code)) return;  // the first request holds
  // A timeout source may be added from any thread; it runs on the main loop.
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count() < 0 ? 0 : delay.count()),
                     [](gpointer data) -> gboolean {
                       auto* self = static_cast<DesktopApp*>(data);
                       // Set on the main loop only when the delay is over, so that window calls
                       // are still answered until then.
                       self->closing_ = true;
                       g_application_quit(G_APPLICATION(self->app_));
                       return G_SOURCE_REMOVE;
                     },
                     this, nullptr);
}

// Runs `step` once on the main loop after `delay`, which must not be negative. Once the program is
// closing the step is dropped without a word, so nothing that has to happen may depend on it.
void DesktopApp::after(std::chrono::milliseconds delay, std::function<void()> step) {
  if (closing_) return;
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), DesktopCallbacks::run_step,
                     new std::function<void()>(std::move(step)), DesktopCallbacks::drop_step);
}

}  // namespace pelvaro::shell
