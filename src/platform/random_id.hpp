#pragma once
// Random identifiers. Most ids are stamped with the clock as well, so the
// clock comes with them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.hpp"

namespace pelvaro::platform {

// A random version-4 UUID in its lower-case hyphenated text form.
std::string uuid_v4();
// The first n characters of a fresh uuid_v4() (n <= 8 gives n hex digits).
std::string uuid_prefix(std::size_t n = 8);

}  // namespace pelvaro::platform
