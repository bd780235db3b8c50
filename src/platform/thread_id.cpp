/*
 * Asks the kernel for the caller's id through the raw system call.
 */
#include "platform/thread_id.hpp"

#include <sys/syscall.h>
#include <unistd.h>

namespace pelvaro::platform {
ThreadId current_thread_id() { return static_cast<ThreadId>(::syscall(SYS_gettid)); }
}  // namespace pelvaro::platform
