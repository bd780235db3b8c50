/*
 * Lifts the soft limit on open files towards the hard one and reports what holds afterwards.
 */
#include "platform/open_files.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace pelvaro::platform {

int raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  constexpr rlim_t kWhenUnlimited = 8'192;
  const rlim_t target = limit.rlim_max == RLIM_INFINITY ? kWhenUnlimited : limit.rlim_max;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= target) {
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max()));
  }
  rlimit raised = limit;
  raised.rlim_cur = target;
  // limit changes only on success, so a refused raise returns the old soft limit; the result is
  // capped to fit an int.
  if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max()));
}

}  // namespace pelvaro::platform
