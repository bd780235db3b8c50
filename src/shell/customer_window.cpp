/*
 * Shows, hides and places the customer display through the window host, and lists the monitors.
 * Opening, toggling and following a monitor change all end in show_customer_window, which builds
 * the window if it is missing, places it, shows it and gives the focus back to the till. The bool
 * answers tell whether the display is open, except in close_customer_display_window, where true
 * means that there was a window to hide.
 */
#include "shell/customer_window.hpp"

#include <fmt/format.h>

#include "shell/app_config.hpp"
#include "db/try.hpp"

namespace pelvaro::shell {
namespace {

constexpr std::string_view kCustomer = kCustomerLabel;
constexpr std::string_view kNoWindowSystem = "bu ortamda pencere sistemi yok";

// Monitors are told apart by their top left corner alone; mirrored ones share it and count as one
// place.
bool same_place(const platform::Monitor& a, const platform::Monitor& b) { return a.x == b.x && a.y == b.y; }

// Where the window goes: fullscreen and frameless on the first monitor that
// is not at the till's place (the main window's monitor, else the primary
// one); framed and windowed on a single monitor.
void place_customer_window(platform::WindowHost& w) {
  // Without a monitor list the window stays where it is, and the caller still shows it.
  auto monitors = w.available_monitors();
  if (!monitors) return;
  if (monitors->size() < 2) {
    (void)w.set_fullscreen(kCustomer, false);
    (void)w.set_decorations(kCustomer, true);
    return;
  }
  std::optional<platform::Monitor> till;
  // A failed query counts as "not known", so the primary monitor is asked next.
  if (w.exists(kMainLabel)) till = w.monitor_of(kMainLabel).value_or(std::nullopt);
  if (!till) till = w.primary_monitor().value_or(std::nullopt);
  const platform::Monitor* target = nullptr;
  if (!till) {
    target = &monitors->front();
  } else {
    // With the till at (0, 0) and monitors at (0, 0) and (1920, 0), the second one is taken.
    for (const auto& m : *monitors) {
      if (!same_place(m, *till)) {
        target = &m;
        break;
      }
    }
  }
  // The position goes before full screen below: DesktopApp::set_fullscreen picks the monitor whose
  // corner equals the last position set.
  if (!target) return;  // mirrored displays: leave the window where it is
  (void)w.set_position(kCustomer, target->x, target->y);
  (void)w.set_decorations(kCustomer, false);
  (void)w.set_fullscreen(kCustomer, true);
}

}  // namespace

[[nodiscard]] std::expected<bool, std::string> show_customer_window(platform::AppHandle& app) {
  platform::WindowHost* w = app.windows();
  if (!w) return std::unexpected(fmt::format("Müşteri penceresi oluşturulamadı: {}", kNoWindowSystem));
  if (!w->exists(kCustomer)) {
    // Kept in a local because `layout` refers into it.
    const AppConfig config = app_config();
    const WindowLayout& layout = window_layout(config, kCustomer);
    platform::WindowBuild build{layout.label, layout.url, layout.title, layout.width, layout.height, true};
    if (auto built = w->build(build); !built) {
      return std::unexpected(fmt::format("Müşteri penceresi oluşturulamadı: {}", built.error()));
    }
  }
  // Placed before it is shown, so that it does not first appear on the till's monitor.
  place_customer_window(*w);
  TRY_VOID(w->show(kCustomer));
  // The customer window never takes the keys: a scan would land in it. The
  // till keeps the focus (and, on its only monitor, stays in front of it).
  if (w->exists(kMainLabel)) TRY_VOID(w->set_focus(kMainLabel));
  return true;
}

[[nodiscard]] std::expected<bool, std::string> open_customer_display_window(platform::AppHandle& app) {
  return show_customer_window(app);
}

[[nodiscard]] std::expected<bool, std::string> close_customer_display_window(platform::AppHandle& app) {
  platform::WindowHost* w = app.windows();
  if (!w || !w->exists(kCustomer)) return false;
  // Only hidden; the next show finds the window still there and does not build it again.
  TRY_VOID(w->hide(kCustomer));
  return true;
}

[[nodiscard]] std::expected<bool, std::string> toggle_customer_display_window(platform::AppHandle& app) {
  platform::WindowHost* w = app.windows();
  // A visibility that cannot be read counts as hidden, so the toggle then shows the window.
  if (w && w->exists(kCustomer) && w->is_visible(kCustomer).value_or(false)) {
    TRY_VOID(w->hide(kCustomer));
    return false;
  }
  return show_customer_window(app);
}

[[nodiscard]] std::expected<bool, std::string> follow_monitors_with_customer_window(platform::AppHandle& app) {
  platform::WindowHost* w = app.windows();
  if (!w || !w->exists(kCustomer) || !w->is_visible(kCustomer).value_or(false)) return false;
  return show_customer_window(app);
}

[[nodiscard]] std::expected<std::vector<MonitorInfo>, std::string> get_available_monitors(platform::AppHandle& app) {
  std::vector<MonitorInfo> out;
  platform::WindowHost* w = app.windows();
  // No window system means an empty list, not an error.
  if (!w) return out;
  auto monitors = TRY(w->available_monitors());
  auto primary = w->primary_monitor();
  // A failed or empty answer leaves no monitor marked as primary; the list itself is still given.
  const platform::Monitor* p = primary && *primary ? &**primary : nullptr;
  for (const auto& m : monitors) {
    const bool is_primary =
        p && p->width == m.width && p->height == m.height && p->x == m.x && p->y == m.y;
    out.push_back(MonitorInfo{m.name, is_primary, m.width, m.height, m.x, m.y});
  }
  return out;
}

}  // namespace pelvaro::shell
