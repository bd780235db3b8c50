#pragma once
// Runs a function on a new thread with a stack of the given size and waits
// for it. Fails only when the thread cannot be created.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace pelvaro::platform {

[[nodiscard]] std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                                        std::function<void()> body);

}  // namespace pelvaro::platform
