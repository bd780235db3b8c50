/*
 * One mutex guards both the output and the pending exit: emit writes and flushes a line under it,
 * and a newer exit request replaces the older one.
 */
#include "core/headless_app.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <thread>

namespace pelvaro::core {

void HeadlessApp::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mu_);
  fmt::print(stderr, "event {} {}\n", event, payload_json);
  std::fflush(stderr);
}

void HeadlessApp::request_exit(int code, std::chrono::milliseconds delay) {
  std::lock_guard lock(mu_);
  exit_ = ExitRequest{code, std::chrono::steady_clock::now() + delay};
}

std::optional<int> HeadlessApp::wait_for_requested_exit() {
  std::optional<ExitRequest> request;
  {
    std::lock_guard lock(mu_);
    request = exit_;
  }
  if (!request) return std::nullopt;
  // The mutex is already released, so a request made during this sleep is stored but does not
  // change this result.
  std::this_thread::sleep_until(request->at);
  return request->code;
}

}  // namespace pelvaro::core
