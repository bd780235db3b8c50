#pragma once
// What the operating system's error numbers mean, in Turkish: the one place
// an errno becomes words a user reads (strerror and std::error_code speak
// the C library's English).
#include <string>
#include <system_error>

namespace pelvaro::platform {

std::string system_error_text(int errnum);
// A generic or system category code as above; another category keeps its
// own message.
std::string system_error_text(const std::error_code& ec);

}  // namespace pelvaro::platform
