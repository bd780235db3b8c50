#pragma once
// Polls a condition until it holds or the deadline passes: the one wait of
// the tests for a signal another thread or process gives.
#include <chrono>
#include <functional>
#include <thread>

namespace pelvaro::test {

// Polls `check` every 20 ms until it holds (true) or `deadline` passes (false).
inline bool eventually(const std::function<bool()>& check, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace pelvaro::test
