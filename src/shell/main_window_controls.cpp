/*
 * Switches the main window in and out of kiosk mode, brings it to the front, and hands web links
 * to the system's URL handler. Window work goes through the WindowHost of the given AppHandle, and
 * a raise goes on in timed steps after its caller has returned. A link is checked and normalised
 * first, and only the normalised text is launched.
 */
#include "shell/main_window_controls.hpp"

#include <chrono>
#include <memory>

#include "platform/open_url.hpp"
#include "platform/text.hpp"
#include "platform/url_parts.hpp"
#include "shell/app_config.hpp"
#include "db/try.hpp"

namespace pelvaro::shell {
namespace {

using namespace std::chrono_literals;
constexpr std::string_view kMain = kMainLabel;

constexpr std::string_view kBadLink = "Geçersiz bağlantı adresi.";
constexpr std::string_view kBadUrl = "Geçersiz URL biçimi.";
constexpr std::string_view kWebOnly = "Güvenlik nedeniyle yalnızca http ve https bağlantıları açılabilir.";

// The scheme of an absolute address (ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"),
// lower-cased; nothing when the text does not begin with one.
std::optional<std::string> url_scheme(std::string_view s) {
  const std::size_t colon = s.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = s[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!alpha && (i == 0 || !other)) return std::nullopt;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    scheme.push_back(c);
  }
  return scheme;
}

// Carries the outcome of the focus request from the first delayed step to the second; shared
// because both run after the function that made it has returned.
struct RaiseState {
  bool focused = false;
};

}  // namespace

[[nodiscard]] std::expected<bool, std::string> toggle_kiosk_mode(platform::AppHandle& app, std::optional<bool> enable) {
  platform::WindowHost* w = app.windows();
  if (!w || !w->exists(kMain)) return std::unexpected(std::string("Ana kasa penceresi bulunamadı"));
  // Without an explicit wish the current state is flipped; a state that cannot be read counts as
  // windowed, so the toggle then enters kiosk mode.
  const bool target = enable.value_or(!w->is_fullscreen(kMain).value_or(false));
  // Goes first because its failure ends the call, leaving the frame and resizability as they were.
  TRY_VOID(w->set_fullscreen(kMain, target));
  (void)w->set_resizable(kMain, !target);
  (void)w->set_decorations(kMain, !target);
  return target;
}

void bring_main_window_forward(platform::AppHandle& app) {
  platform::WindowHost* w = app.windows();
  if (!w || !w->exists(kMain)) return;
  (void)w->unminimize(kMain);
  (void)w->show(kMain);
  auto state = std::make_shared<RaiseState>();
  // The steps hold the bare host pointer, so the host must outlive both delays, about 300 ms
  // together.
  w->after(150ms, [w, state] {
    (void)w->set_always_on_top(kMain, true);
    state->focused = w->set_focus(kMain).has_value();
    (void)w->set_always_on_top(kMain, false);
    w->after(150ms, [w, state] {
      // An accepted focus request does not prove that focus arrived, so it is read back 150 ms
      // later; attention is requested unless both hold.
      if (state->focused && w->is_focused(kMain).value_or(false)) return;
      (void)w->request_user_attention(kMain);
    });
  });
}

[[nodiscard]] std::expected<void, std::string> focus_main_window(platform::AppHandle& app) {
  bring_main_window_forward(app);
  return {};
}

[[nodiscard]] std::expected<std::string, std::string> check_browser_url(std::string_view url) {
  const std::string text = platform::trim(url);
  if (text.empty() || platform::has_control_chars(text)) return std::unexpected(std::string(kBadLink));
  // Checked before the full parse so that "mailto:a" is answered with the web-only text, while
  // "example.com", having no colon, gets the bad-format one.
  const auto scheme = url_scheme(text);
  if (!scheme) return std::unexpected(std::string(kBadUrl));
  if (*scheme != "http" && *scheme != "https") return std::unexpected(std::string(kWebOnly));
  auto u = platform::UrlParts::parse(text, platform::UrlSchemes::Supported);
  if (!u) return std::unexpected(std::string(kBadUrl));
  auto host = u->host();
  if (!host || host->empty()) return std::unexpected(std::string(kBadUrl));
  if (!u->set_host(platform::to_lower(*host))) return std::unexpected(std::string(kBadUrl));
  auto normalized = u->url();
  if (!normalized) return std::unexpected(std::string(kBadUrl));
  return *normalized;
}

[[nodiscard]] std::expected<void, std::string> open_in_browser(const std::string& url) {
  auto checked = TRY(check_browser_url(url));
  return platform::launch_url_handler(checked);
}

}  // namespace pelvaro::shell
