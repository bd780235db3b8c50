#pragma once
// Registers the program as the handler of a link scheme (pelvaro://…) for the
// current user: a desktop entry in the user's applications folder naming the
// scheme's x-scheme-handler type, made the default for that type.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelvaro::platform {

[[nodiscard]] std::expected<void, std::string> register_link_scheme(std::string_view scheme,
                                                                    std::string_view desktop_id,
                                                                    std::string_view app_name,
                                                                    const std::filesystem::path& executable);

// The running program's own file (/proc/self/exe).
std::filesystem::path own_executable();

}  // namespace pelvaro::platform
