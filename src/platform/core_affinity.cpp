/*
 * Reads and sets the cores a thread may run on through the Linux affinity calls. CoreHold::here()
 * saves the calling thread's set and narrows it to the current core; release() or the destructor
 * puts the set back. Both act on thread id 0, the caller, so a hold must end on the thread that
 * took it.
 */
#include "platform/core_affinity.hpp"

#include <utility>

namespace pelvaro::platform {

std::optional<CoreSet> CoreSet::of_this_thread() {
  CoreSet set;
  if (::sched_getaffinity(0, sizeof set.set_, &set.set_) != 0) return std::nullopt;
  return set;
}

bool CoreSet::holds(int core) const { return core >= 0 && core < CPU_SETSIZE && CPU_ISSET(core, &set_); }

int CoreSet::count() const { return CPU_COUNT(&set_); }

bool CoreSet::apply_to(ThreadId thread) const { return ::sched_setaffinity(thread, sizeof set_, &set_) == 0; }

bool keep_thread_on(ThreadId thread, int core) {
  if (core < 0 || core >= CPU_SETSIZE) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  return ::sched_setaffinity(thread, sizeof one, &one) == 0;
}

CoreHold CoreHold::here() {
  CoreHold hold;
  const int core = ::sched_getcpu();
  if (core < 0) return hold;
  auto before = CoreSet::of_this_thread();
  if (!before || !before->holds(core)) return hold;
  // A thread already limited to this core needs no change, so before_ stays empty and release()
  // restores nothing.
  if (before->count() > 1) {
    if (!keep_thread_on(0, core)) return hold;
    hold.before_ = std::move(before);
  }
  hold.core_ = core;
  return hold;
}

// Emptying the source keeps its destructor from ending the hold that has moved here.
CoreHold::CoreHold(CoreHold&& other) noexcept
    : core_(std::exchange(other.core_, -1)), before_(std::exchange(other.before_, std::nullopt)) {}

void CoreHold::release() {
  if (before_) (void)before_->apply_to(0);
  before_.reset();
  core_ = -1;
}

CoreHold::~CoreHold() { release(); }

}  // namespace pelvaro::platform
