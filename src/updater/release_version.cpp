/*
 * Turns version texts into three numbers that compare in order of major, minor and patch. Parsing
 * and display share the trimming and the removal of leading letters, but only parsing cuts the
 * suffix. Text that does not parse gives no version, and so never counts as newer.
 */
#include "updater/release_version.hpp"

#include "platform/text.hpp"

namespace pelvaro::updater {
namespace {

std::string_view drop_leading_v(std::string_view s) {
  while (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
  return s;
}

std::optional<std::uint64_t> parse_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    // A number beyond 64 bits is rejected, since a wrapped value would compare as a small one.
    if (__builtin_mul_overflow(value, 10u, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
      return std::nullopt;
    }
  }
  return value;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  std::string_view s = drop_leading_v(platform::trim_view(text));
  s = s.substr(0, s.find_first_of("-+"));
  s = platform::trim_view(s);

  std::uint64_t parts[3] = {0, 0, 0};
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = s.find('.');
    // "1.2.3." comes back here with count 3 and fails, before parts is written past its end. "1."
    // fails below instead, on its empty second part.
    if (count == 3) return std::nullopt;  // a fourth part, empty or not
    auto value = parse_number(s.substr(0, dot));
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return ReleaseVersion{parts[0], parts[1], parts[2]};
}

std::string display_version(std::string_view text) {
  return std::string(drop_leading_v(platform::trim_view(text)));
}

bool is_newer_version(std::string_view candidate, std::string_view installed) {
  auto a = parse_release_version(candidate);
  auto b = parse_release_version(installed);
  return a && b && *a > *b;
}

}  // namespace pelvaro::updater
