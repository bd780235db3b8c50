#include "shell/desktop/desktop_app.hpp"

#include <fmt/format.h>
#include <gdk/gdkx.h>

#include <cmath>
#include <cstdlib>
#include <future>

#include "db/open_failure.hpp"
#include "platform/data_dir.hpp"
#include "platform/desktop/link_scheme.hpp"
#include "platform/log.hpp"
#include "shell/asset_serving.hpp"
#include "shell/main_window_controls.hpp"

namespace pelvaro::shell {

namespace {

constexpr int kStartFailure = 101;
constexpr std::string_view kNoWindow = "pencere bulunamadı";

std::string app_url() { return std::string(kAppOrigin) + "/"; }

}  // namespace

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

  // The customer window is hidden, never closed, by a close request.
  static gboolean delete_requested(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    if (w->label == kCustomerLabel) {
      gtk_widget_hide(widget);
      return TRUE;
    }
    return FALSE;
  }

  static gboolean state_changed(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
      w->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    if ((event->changed_mask & GDK_WINDOW_STATE_FOCUSED) && (event->new_window_state & GDK_WINDOW_STATE_FOCUSED)) {
      gtk_window_set_urgency_hint(w->window, FALSE);
    }
    return FALSE;
  }

  static gboolean message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer data) {
    auto* w = static_cast<DesktopWindow*>(data);
    auto* app = static_cast<DesktopApp*>(g_object_get_data(G_OBJECT(w->window), "pelvaro-app"));
    app->on_page_message(w, value, reply);
    return TRUE;
  }

  // Only our own pages load in a view; web links go to the user's browser.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    const std::string target = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (app_origin_path(target) || target == "about:blank")) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        check_browser_url(target)) {
      if (auto opened = open_in_browser(target); !opened) {
        platform::logger("pelvaro_pos")->warn("bağlantı açılamadı: {}", opened.error());
      }
    }
    return TRUE;
  }

  static GtkWidget* create_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static void web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    platform::logger("pelvaro_pos")->error("sayfa süreci sonlandı; sayfa yeniden yükleniyor");
    webkit_web_view_load_uri(view, app_url().c_str());
  }

  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(kProductName).c_str());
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
  static void drop_step(gpointer data) { delete static_cast<std::function<void()>*>(data); }
};

DesktopApp::DesktopApp(AppContext context, DesktopOptions options)
    : context_(std::move(context)), options_(options) {}

DesktopApp::~DesktopApp() {
  if (app_) g_object_unref(app_);
  if (web_context_) g_object_unref(web_context_);
}

int DesktopApp::run(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    fmt::print(stderr, "error while building Pelvaro POS desktop application: ekran açılamadı\n");
    return kStartFailure;
  }
  // A test instance driven by WebKitWebDriver never hands over to another.
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  if (options_.automation) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  app_ = gtk_application_new(std::string(kIdentifier).c_str(), flags);
  if (!app_) {
    fmt::print(stderr, "error while building Pelvaro POS desktop application\n");
    return kStartFailure;
  }
  g_signal_connect(app_, "command-line", G_CALLBACK(DesktopCallbacks::command_line), this);
  const int status = g_application_run(G_APPLICATION(app_), argc, argv);
  closing_ = true;
  if (core_) core_->shutdown();
  const int requested = requested_exit_.load();
  return requested >= 0 ? requested : status;
}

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

int DesktopApp::start_primary() {
  const auto& schemes = context_.config.link_schemes;
  for (const auto& scheme : schemes) {
    auto registered = platform::register_link_scheme(scheme, kIdentifier, kProductName, platform::own_executable());
    if (!registered) {
      platform::logger("pelvaro_pos")->warn("pelvaro:// şeması kaydedilemedi: {}", registered.error());
      break;
    }
  }
  core::StartOptions options;
  auto started = core::Core::start(options);
  if (!started) {
    fmt::print(stderr, "Pelvaro SQLite veritabanı motoru başlatılamadı: {}\n", db::start_failure_reason(started.error()));
    return kStartFailure;
  }
  core_ = std::move(*started);
  setup_web_context();
  for (const auto& layout : context_.config.windows) create_window(layout);
  bring_main_window_forward(*this);
  return 0;
}

void DesktopApp::setup_web_context() {
  std::filesystem::path base = platform::local_app_data().value_or(std::filesystem::temp_directory_path());
  base /= std::string(kIdentifier);
  (void)platform::create_private_dirs(base);
  const std::string data = (base / "webview").string();
  const std::string cache = (base / "webview-cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  register_asset_scheme(web_context_, context_.assets.get());
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(DesktopCallbacks::automation_started), this);
  }
}

DesktopWindow* DesktopApp::create_window(const WindowLayout& layout) {
  auto owned = std::make_unique<DesktopWindow>();
  DesktopWindow* w = owned.get();
  w->label = layout.label;
  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_set_data(G_OBJECT(w->window), "pelvaro-app", this);
  gtk_window_set_application(w->window, app_);
  gtk_window_set_title(w->window, layout.title.c_str());
  gtk_window_set_default_size(w->window, layout.width, layout.height);
  if (layout.min_width && layout.min_height) {
    GdkGeometry g{};
    g.min_width = *layout.min_width;
    g.min_height = *layout.min_height;
    gtk_window_set_geometry_hints(w->window, nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  if (layout.center) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(w->window, layout.resizable);
  gtk_window_set_deletable(w->window, layout.closable);
  gtk_window_set_decorated(w->window, layout.decorations);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(bridge_user_script(layout.label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "pelvaro", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::pelvaro", G_CALLBACK(DesktopCallbacks::message),
                   w);
  const bool driven = options_.automation && layout.label == kMainLabel;
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content, "is-controlled-by-automation", driven, nullptr));
  g_object_unref(content);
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

  if (layout.fullscreen) {
    gtk_window_fullscreen(w->window);
    w->fullscreen = true;
  }
  webkit_web_view_load_uri(w->view, app_url().c_str());
  gtk_widget_show(GTK_WIDGET(w->view));
  if (layout.visible) gtk_widget_show(GTK_WIDGET(w->window));
  windows_[layout.label] = std::move(owned);
  return w;
}

void DesktopApp::on_window_destroyed(DesktopWindow* w) {
  const bool main = w->label == kMainLabel;
  auto it = windows_.find(w->label);
  if (it == windows_.end()) return;
  // Freed with the application: GTK may still hold the pointer while the
  // window's children go.
  retired_.push_back(std::move(it->second));
  windows_.erase(it);
  if (main) {
    closing_ = true;
    g_application_quit(G_APPLICATION(app_));
  }
}

DesktopWindow* DesktopApp::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WebKitWebView* DesktopApp::automation_view() {
  DesktopWindow* w = find(kMainLabel);
  return w ? w->view : nullptr;
}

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

struct MainCall {
  std::function<void()> fn;
  std::promise<void> done;
};

gboolean run_main_call(gpointer data) {
  auto* call = static_cast<MainCall*>(data);
  call->fn();
  call->done.set_value();
  return G_SOURCE_REMOVE;
}

double scale_of(GdkMonitor* m) { return std::max(1, gdk_monitor_get_scale_factor(m)); }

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

template <class R>
R DesktopApp::on_main(std::function<R()> fn, R closing) {
  if (g_main_context_is_owner(g_main_context_default())) return fn();
  if (closing_) return closing;
  auto result = std::make_shared<std::optional<R>>();
  auto* call = new MainCall{[fn = std::move(fn), result] { result->emplace(fn()); }, {}};
  auto done = call->done.get_future();
  invoke_on_main(run_main_call, call, [](gpointer p) { delete static_cast<MainCall*>(p); });
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (closing_) return closing;
  }
  if (!result->has_value()) return closing;  // the main loop ended first
  return std::move(**result);
}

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
        if (find(b.label)) return {};
        if (!core_) return std::unexpected(std::string("program hazır değil"));
        WindowLayout layout;
        layout.label = b.label;
        layout.url = b.page;
        layout.title = b.title;
        layout.width = b.width;
        layout.height = b.height;
        layout.resizable = b.resizable;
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
        if (!m) return std::optional<platform::Monitor>{};
        return std::optional<platform::Monitor>{monitor_info(m)};
      },
      std::unexpected(std::string("program kapanıyor")));
}

platform::WindowResult<bool> DesktopApp::is_visible(std::string_view label) {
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
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    guint32 time = GDK_CURRENT_TIME;
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
    if (gw && GDK_IS_X11_WINDOW(gw)) time = gdk_x11_get_server_time(gw);
    gtk_window_present_with_time(w->window, time);
    return {};
  });
}

platform::WindowResult<> DesktopApp::set_position(std::string_view label, std::int32_t x, std::int32_t y) {
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w->window)));
    gtk_window_move(w->window, x / scale, y / scale);
    w->position = std::pair{x, y};
    return {};
  });
}

platform::WindowResult<> DesktopApp::set_fullscreen(std::string_view label, bool on) {
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    w->fullscreen = on;
    if (!on) {
      gtk_window_unfullscreen(w->window);
      return {};
    }
    // Fullscreen on the monitor the window was placed on.
    GdkDisplay* d = gdk_display_get_default();
    if (w->position && d) {
      for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i) {
        const platform::Monitor m = monitor_info(gdk_display_get_monitor(d, i));
        if (w->position->first == m.x && w->position->second == m.y) {
          gtk_window_fullscreen_on_monitor(w->window, gtk_window_get_screen(w->window), i);
          return {};
        }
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
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    gtk_window_set_resizable(w->window, on);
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
  return PELVARO_ON_WINDOW(platform::WindowResult<>, {
    if (!gtk_window_is_active(w->window)) gtk_window_set_urgency_hint(w->window, TRUE);
    return {};
  });
}

#undef PELVARO_ON_WINDOW

void DesktopApp::request_exit(int code, std::chrono::milliseconds delay) {
  int none = -1;
  if (!requested_exit_.compare_exchange_strong(none, code < 0 ? 1 : code)) return;  // the first request holds
  // A timeout source may be added from any thread; it runs on the main loop.
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count() < 0 ? 0 : delay.count()),
                     [](gpointer data) -> gboolean {
                       auto* self = static_cast<DesktopApp*>(data);
                       self->closing_ = true;
                       g_application_quit(G_APPLICATION(self->app_));
                       return G_SOURCE_REMOVE;
                     },
                     this, nullptr);
}

void DesktopApp::after(std::chrono::milliseconds delay, std::function<void()> step) {
  if (closing_) return;
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), DesktopCallbacks::run_step,
                     new std::function<void()>(std::move(step)), DesktopCallbacks::drop_step);
}

}  // namespace pelvaro::shell
