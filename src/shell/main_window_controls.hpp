#pragma once
// The main window ("main"): kiosk mode, bringing it forward, and web links
// opened in the user's browser.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_handle.hpp"

namespace pelvaro::shell {

// The fullscreen state that was set.
[[nodiscard]] std::expected<bool, std::string> toggle_kiosk_mode(platform::AppHandle& app, std::optional<bool> enable);

// Returns at once and never fails: restores and shows the window, then raises
// and focuses it in two 150 ms steps on the window system's main loop, asking
// for the user's attention when it did not get the focus.
void bring_main_window_forward(platform::AppHandle& app);
[[nodiscard]] std::expected<void, std::string> focus_main_window(platform::AppHandle& app);

// The address as it will be opened (trimmed, normalised), or the refusal.
[[nodiscard]] std::expected<std::string, std::string> check_browser_url(std::string_view url);
[[nodiscard]] std::expected<void, std::string> open_in_browser(const std::string& url);

}  // namespace pelvaro::shell
