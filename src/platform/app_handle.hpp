#pragma once
// The application handle that commands taking `app` receive: events to the
// pages, and (in the desktop program) windows and monitors. The headless host
// has no windows; its events go to standard error.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/window_host.hpp"

namespace pelvaro::platform {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends an event with its JSON payload to every page.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // The windows of the desktop program; null in the headless host.
  virtual WindowHost* windows() { return nullptr; }
  // Ends the application with `code` once `delay` has passed: the windows
  // close and the event loop ends. Returns at once. A host that cannot end
  // the program keeps the default, which does nothing.
  virtual void request_exit(int code, std::chrono::milliseconds delay) {
    (void)code;
    (void)delay;
  }
};

}  // namespace pelvaro::platform
