#pragma once
// Hands a web address to the desktop's URL handler (xdg-open, found on PATH)
// as one argument of an argument vector: no shell reads it. Returns without
// waiting for the handler; a helper thread reaps it.
#include <expected>
#include <string>

namespace pelvaro::platform {

// The error is the system's text for why the handler could not be started.
[[nodiscard]] std::expected<void, std::string> launch_url_handler(const std::string& url);

}  // namespace pelvaro::platform
