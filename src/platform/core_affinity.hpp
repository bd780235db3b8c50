#pragma once
// Two threads that hand work back and forth, a caller and the thread that
// runs its work while the caller sleeps, are best kept on one processor
// core: each then wakes the other on a core that is already awake. Woken on
// a core that has been idle for a while, a thread first waits for that core
// to come up again, which on a virtual machine takes tens of microseconds
// on every hand-over.
//
//   platform::CoreHold hold = platform::CoreHold::here();   // the caller stays where it is
//   platform::keep_thread_on(worker, hold.core());           // the sleeping worker wakes here
//   ...                                                       // hand over, sleep, get woken
//   // ~CoreHold: the caller may run anywhere again
#include <sched.h>

#include <optional>

#include "platform/thread_id.hpp"

namespace pelvaro::platform {

// The cores a thread may run on.
class CoreSet {
 public:
  // The calling thread's; none when the system does not say.
  [[nodiscard]] static std::optional<CoreSet> of_this_thread();
  [[nodiscard]] bool holds(int core) const;
  [[nodiscard]] int count() const;
  // Lets the thread run on these cores again; false when refused.
  bool apply_to(ThreadId thread) const;

 private:
  cpu_set_t set_{};
};

// Lets `thread` run on `core` only (it moves there at its next run); false
// when refused, e.g. a core its control group does not give it.
bool keep_thread_on(ThreadId thread, int core);

// The calling thread held on the core it runs on, until the hold ends; it
// then may use the cores it had before. Holds nothing (core() is -1) when
// the core is unknown or the cores could not be read or set.
class CoreHold {
 public:
  [[nodiscard]] static CoreHold here();
  CoreHold(CoreHold&& other) noexcept;
  CoreHold& operator=(CoreHold&&) = delete;
  CoreHold(const CoreHold&) = delete;
  CoreHold& operator=(const CoreHold&) = delete;
  ~CoreHold();

  [[nodiscard]] int core() const { return core_; }
  // Ends the hold now.
  void release();

 private:
  CoreHold() = default;
  int core_ = -1;
  // The cores to give back; none when the thread had this core only.
  std::optional<CoreSet> before_;
};

}  // namespace pelvaro::platform
