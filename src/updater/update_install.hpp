#pragma once
// download_and_install_update: fetch the manifest again, download the newer
// package into a fresh owner-only work folder under the size limits while
// reporting "app-update-progress", verify its SHA-256 digest, hand over to
// the installer and ask the application to exit shortly after.
#include <expected>
#include <string>

#include "platform/app_handle.hpp"

namespace pelvaro::updater {

[[nodiscard]] std::expected<bool, std::string> download_and_install_update(platform::AppHandle& app);

}  // namespace pelvaro::updater
