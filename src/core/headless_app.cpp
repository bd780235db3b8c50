#include "core/headless_app.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace pelvaro::core {

void HeadlessApp::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mu_);
  fmt::print(stderr, "event {} {}\n", event, payload_json);
  std::fflush(stderr);
}

}  // namespace pelvaro::core
