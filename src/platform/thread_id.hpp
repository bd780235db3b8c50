#pragma once
// The kernel's id of a thread (Linux: its task id), as the scheduler and
// priority calls take it.
namespace pelvaro::platform {
using ThreadId = int;
[[nodiscard]] ThreadId current_thread_id();
}  // namespace pelvaro::platform
