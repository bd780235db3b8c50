#pragma once
// The updater's fixed settings, built into the program: the installed
// version, where the release manifest lives, which hosts may serve updates,
// and the limits of a request and of a download.
#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace pelvaro::updater {

inline constexpr std::string_view kInstalledVersion = "1.0.4";
inline constexpr std::string_view kUserAgent = "Pelvaro-POS-Updater/1.0.4";

// Host names compared exactly, after the URL parser has lower-cased them.
inline constexpr std::array<std::string_view, 4> kAllowedHosts{
    "pelvaro.com",
    "www.pelvaro.com",
    "download.pelvaro.com",
    "releases.pelvaro.com",
};
inline constexpr std::string_view kManifestUrl = "https://download.pelvaro.com/downloads/latest.json";

inline constexpr std::chrono::seconds kConnectTimeout{12};
inline constexpr std::chrono::seconds kCheckTimeout{20};
inline constexpr std::chrono::seconds kDownloadTimeout{600};
// Redirects followed per request; the next one is refused.
inline constexpr int kMaxRedirects = 4;

// For the declared size and for the running total alike; exactly this many bytes pass.
inline constexpr std::uint64_t kMaxPackageBytes = 209'715'200;
// A manifest is a few hundred bytes; a body beyond this is not read into memory.
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

inline constexpr std::string_view kWorkFolderPrefix = "pelvaro-upd-";
inline constexpr std::string_view kInstallerFileName = "Pelvaro-POS-Update-Setup.run";
inline constexpr std::chrono::milliseconds kExitDelay{350};

inline constexpr std::string_view kProgressEvent = "app-update-progress";

}  // namespace pelvaro::updater
