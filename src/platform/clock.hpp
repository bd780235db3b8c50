#pragma once
// The wall clock that rows, ids and answers are stamped with, and the
// monotonic stopwatch that durations are measured with.
#include <chrono>
#include <cstdint>

namespace pelvaro::platform {

// Unix seconds now; 0 when the clock reads a time before 1970.
std::int64_t unix_now();
// Unix milliseconds now; 0 before 1970.
std::int64_t unix_now_ms();

// Milliseconds (with their fraction) since a point of the monotonic clock.
double milliseconds_since(std::chrono::steady_clock::time_point start);

}  // namespace pelvaro::platform
