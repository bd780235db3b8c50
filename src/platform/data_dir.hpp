#pragma once
// The per-user data folder that stands for LOCALAPPDATA: LOCALAPPDATA when
// set, else $XDG_DATA_HOME, else ~/.local/share.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace pelvaro::platform {

std::optional<std::filesystem::path> local_app_data();

// An environment variable that is set and valid UTF-8; nullopt otherwise.
std::optional<std::string> env_utf8(const char* name);

// Creates the folder and its missing parents with mode 0700.
std::error_code create_private_dirs(const std::filesystem::path& dir);

// Creates an empty file with mode 0600 when it does not exist yet.
std::error_code create_private_file(const std::filesystem::path& file);

}  // namespace pelvaro::platform
