#pragma once
namespace pelvaro::platform {
// Lowers the calling thread (and the threads it starts afterwards) by
// `steps` nice levels, so that on a busy machine it has the processor only
// when the program's other threads leave it. Linux keeps a nice value per
// thread. False when the system refused; the thread then runs as before.
[[nodiscard]] bool lower_this_thread_priority(int steps);
}  // namespace pelvaro::platform
