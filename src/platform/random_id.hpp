#pragma once
// Random identifiers and the clock that ids and rows are stamped with.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelvaro::platform {

// A random version-4 UUID in its lower-case hyphenated text form.
std::string uuid_v4();
// The first n characters of a fresh uuid_v4() (n <= 8 gives n hex digits).
std::string uuid_prefix(std::size_t n = 8);
// Unix seconds now; 0 when the clock reads a time before 1970.
std::int64_t unix_now();
// Unix milliseconds now; 0 before 1970.
std::int64_t unix_now_ms();

}  // namespace pelvaro::platform
