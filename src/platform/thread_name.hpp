#pragma once
#include <string_view>

namespace pelvaro::platform {
// Linux keeps 15 bytes of a thread's name; longer names are cut there.
void set_thread_name(std::string_view name);
}
