#pragma once
// The per-user data folder that stands for LOCALAPPDATA: LOCALAPPDATA when
// set, else $XDG_DATA_HOME, else ~/.local/share.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pelvaro::platform {

std::optional<std::filesystem::path> local_app_data();

// An environment variable that is set and valid UTF-8; nullopt otherwise.
std::optional<std::string> env_utf8(const char* name);

// Creates the folder and its missing parents with mode 0700.
std::error_code create_private_dirs(const std::filesystem::path& dir);

// Creates an empty file with mode 0600 when it does not exist yet.
std::error_code create_private_file(const std::filesystem::path& file);

// Replaces the file's content with `content`, readable by its owner only
// (mode 0600): written to a temporary file beside it, then renamed over it.
std::error_code write_private_file(const std::filesystem::path& file, std::string_view content);
// The whole content of a file, or none when it cannot be read.
std::optional<std::string> read_small_file(const std::filesystem::path& file, std::size_t max_bytes = 1 << 20);

}  // namespace pelvaro::platform
