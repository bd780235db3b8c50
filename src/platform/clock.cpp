/*
 * Reads the system clock as whole seconds or milliseconds since 1970, raising negative readings to
 * 0, and measures elapsed time on the steady clock, which changes to the system time do not move.
 */
#include "platform/clock.hpp"

namespace pelvaro::platform {

std::int64_t unix_now() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return s < 0 ? 0 : s;
}

std::int64_t unix_now_ms() {
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : ms;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace pelvaro::platform
