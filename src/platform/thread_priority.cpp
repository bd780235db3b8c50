/*
 * Raises the calling thread's nice value by the given steps, capped at 19.
 */
#include "platform/thread_priority.hpp"

#include "platform/thread_id.hpp"

#include <sys/resource.h>

#include <cerrno>

namespace pelvaro::platform {
bool lower_this_thread_priority(int steps) {
  if (steps <= 0) return true;
  const auto tid = static_cast<id_t>(current_thread_id());
  // -1 is also a legal nice value, so a cleared errno has to tell it from failure.
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, tid);
  if (now == -1 && errno != 0) return false;
  const int lowered = now + steps > 19 ? 19 : now + steps;
  return ::setpriority(PRIO_PROCESS, tid, lowered) == 0;
}
}  // namespace pelvaro::platform
