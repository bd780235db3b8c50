#pragma once
// The application handle of the headless host: no windows; every event is
// printed to standard error as "event NAME JSON". An exit that a command
// requests is kept for the host's loop, which waits for its moment and then
// ends with its code.
#include <chrono>
#include <mutex>
#include <optional>

#include "platform/app_handle.hpp"

namespace pelvaro::core {

class HeadlessApp : public platform::AppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override;
  void request_exit(int code, std::chrono::milliseconds delay) override;

  // The requested code once its moment has come (waits until then), or
  // none when no command asked to exit.
  std::optional<int> wait_for_requested_exit();

 private:
  struct ExitRequest {
    int code = 0;
    std::chrono::steady_clock::time_point at;
  };
  std::mutex mu_;
  std::optional<ExitRequest> exit_;
};

}  // namespace pelvaro::core
