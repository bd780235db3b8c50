#include "shell/customer_window.hpp"

#include <fmt/format.h>

#include "shell/app_config.hpp"
#include "db/try.hpp"

namespace pelvaro::shell {
namespace {

constexpr std::string_view kCustomer = kCustomerLabel;
constexpr std::string_view kNoWindowSystem = "bu ortamda pencere sistemi yok";

bool same_place(const platform::Monitor& a, const platform::Monitor& b) { return a.x == b.x && a.y == b.y; }

// Where the window goes: fullscreen and frameless on the first monitor that
// is not at the primary's place; framed and windowed on a single monitor.
// Answers whether the till's monitor is the only one.
bool place_customer_window(platform::WindowHost& w) {
  auto monitors = w.available_monitors();
  if (!monitors) return false;
  if (monitors->size() < 2) {
    (void)w.set_fullscreen(kCustomer, false);
    (void)w.set_decorations(kCustomer, true);
    return true;
  }
  auto primary = w.primary_monitor();
  const platform::Monitor* target = nullptr;
  if (!primary || !*primary) {
    target = &monitors->front();
  } else {
    for (const auto& m : *monitors) {
      if (!same_place(m, **primary)) {
        target = &m;
        break;
      }
    }
  }
  if (!target) return false;  // mirrored displays: leave the window where it is
  (void)w.set_position(kCustomer, target->x, target->y);
  (void)w.set_decorations(kCustomer, false);
  (void)w.set_fullscreen(kCustomer, true);
  return false;
}

}  // namespace

[[nodiscard]] std::expected<bool, std::string> show_customer_window(platform::AppHandle& app) {
  platform::WindowHost* w = app.windows();
  if (!w) return std::unexpected(fmt::format("Müşteri penceresi oluşturulamadı: {}", kNoWindowSystem));
  if (!w->exists(kCustomer)) {
    const AppConfig config = app_config();
    const WindowLayout& layout = window_layout(config, kCustomer);
    platform::WindowBuild build{layout.label, layout.url, layout.title, layout.width, layout.height, true};
    if (auto built = w->build(build); !built) {
      return std::unexpected(fmt::format("Müşteri penceresi oluşturulamadı: {}", built.error()));
    }
  }
  const bool alone = place_customer_window(*w);
  TRY_VOID(w->show(kCustomer));
  // On the till's only monitor the customer window must not cover the cart
  // nor take the keys (a scan would land in it): the till comes back to the
  // front with the focus, the customer window stays behind it.
  if (alone && w->exists(kMainLabel)) {
    TRY_VOID(w->set_focus(kMainLabel));
    return true;
  }
  TRY_VOID(w->set_focus(kCustomer));
  return true;
}

[[nodiscard]] std::expected<bool, std::string> open_customer_display_window(platform::AppHandle& app) {
  return show_customer_window(app);
}

[[nodiscard]] std::expected<bool, std::string> close_customer_display_window(platform::AppHandle& app) {
  platform::WindowHost* w = app.windows();
  if (!w || !w->exists(kCustomer)) return false;
  TRY_VOID(w->hide(kCustomer));
  return true;
}

[[nodiscard]] std::expected<bool, std::string> toggle_customer_display_window(platform::AppHandle& app) {
  platform::WindowHost* w = app.windows();
  if (w && w->exists(kCustomer) && w->is_visible(kCustomer).value_or(false)) {
    TRY_VOID(w->hide(kCustomer));
    return false;
  }
  return show_customer_window(app);
}

[[nodiscard]] std::expected<std::vector<MonitorInfo>, std::string> get_available_monitors(platform::AppHandle& app) {
  std::vector<MonitorInfo> out;
  platform::WindowHost* w = app.windows();
  if (!w) return out;
  auto monitors = TRY(w->available_monitors());
  auto primary = w->primary_monitor();
  const platform::Monitor* p = primary && *primary ? &**primary : nullptr;
  for (const auto& m : monitors) {
    const bool is_primary =
        p && p->width == m.width && p->height == m.height && p->x == m.x && p->y == m.y;
    out.push_back(MonitorInfo{m.name, is_primary, m.width, m.height, m.x, m.y});
  }
  return out;
}

}  // namespace pelvaro::shell
