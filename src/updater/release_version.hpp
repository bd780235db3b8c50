#pragma once
// Release version texts: "1.0.5", "v1.0.5-beta.2", "2" (2.0.0). Pre-release
// and build suffixes play no part in the order.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelvaro::updater {

struct ReleaseVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend auto operator<=>(const ReleaseVersion&, const ReleaseVersion&) = default;
};

// Trim, drop every leading "v"/"V", cut at the first "-" or "+", trim again,
// then one to three dot-separated runs of ASCII digits, each within 64 bits.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

// The version as shown: trimmed and without its leading "v"/"V" letters;
// the suffix is kept.
std::string display_version(std::string_view text);

// Both texts parse and `candidate` is strictly greater.
bool is_newer_version(std::string_view candidate, std::string_view installed);

}  // namespace pelvaro::updater
