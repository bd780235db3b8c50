#pragma once
// The customer display window ("customer"): shown full-screen without a
// frame on a second monitor when there is one, as an ordinary framed window
// otherwise; hidden, never destroyed, so its page keeps its state.
#include <expected>
#include <string>
#include <vector>

#include "platform/app_handle.hpp"
#include "json/types/device_types.hpp"

namespace pelvaro::shell {

[[nodiscard]] std::expected<bool, std::string> show_customer_window(platform::AppHandle& app);
[[nodiscard]] std::expected<bool, std::string> open_customer_display_window(platform::AppHandle& app);
[[nodiscard]] std::expected<bool, std::string> close_customer_display_window(platform::AppHandle& app);
[[nodiscard]] std::expected<bool, std::string> toggle_customer_display_window(platform::AppHandle& app);
// After a monitor came or went: an open customer display goes back to the
// monitor the till is not on (full-screen there), or, on a single monitor,
// stays framed behind the till, which keeps the keys. A hidden display stays
// hidden. Answers whether the display is open.
[[nodiscard]] std::expected<bool, std::string> follow_monitors_with_customer_window(platform::AppHandle& app);
[[nodiscard]] std::expected<std::vector<MonitorInfo>, std::string> get_available_monitors(platform::AppHandle& app);

}  // namespace pelvaro::shell
