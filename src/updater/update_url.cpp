/*
 * Decides whether an address may be used for an update and rewrites it in normalised form. Both
 * public functions rely on `judge` and differ in the errors they make of its verdict.
 */
#include "updater/update_url.hpp"

#include <algorithm>

#include "platform/text.hpp"
#include "platform/url_parts.hpp"
#include "updater/update_messages.hpp"
#include "updater/update_settings.hpp"

namespace pelvaro::updater {
namespace {

enum class Verdict { Malformed, Refused, Allowed };

// Fills `normalised` on the way to Allowed; callers use it only with that verdict.
Verdict judge(std::string_view text, std::string& normalised) {
  const std::string trimmed(platform::trim_view(text));
  auto url = trimmed.empty() ? std::nullopt : platform::UrlParts::parse(trimmed, platform::UrlSchemes::Any);
  if (!url) return Verdict::Malformed;
  const std::string scheme = platform::ascii_lower(url->scheme().value_or(""));
  const std::string host = platform::ascii_lower(url->host().value_or(""));
  // Tested before the scheme, so an address without a host is malformed rather than refused,
  // whatever its scheme.
  if (host.empty()) return Verdict::Malformed;
  const bool allowed = scheme == "https" && std::ranges::find(kAllowedHosts, host) != kAllowedHosts.end();
  if (!allowed) return Verdict::Refused;
  // As a WHATWG parser would give it: the host in lower case.
  if (!url->set_host(host)) return Verdict::Malformed;
  normalised = url->url().value_or("");
  return normalised.empty() ? Verdict::Malformed : Verdict::Allowed;
}

}  // namespace

[[nodiscard]] std::expected<std::string, std::string> validate_update_url(std::string_view text) {
  std::string normalised;
  switch (judge(text, normalised)) {
    case Verdict::Malformed:
      return std::unexpected(std::string(msg::kBadUrl));
    case Verdict::Refused:
      return std::unexpected(std::string(msg::kUntrustedHost));
    case Verdict::Allowed:
      break;
  }
  return normalised;
}

[[nodiscard]] std::expected<std::string, std::string> update_redirect_policy(std::string_view target, int count) {
  // Comes before the target is judged: with a limit of 4, the fifth redirect gets this error even
  // if its host is allowed.
  if (count > kMaxRedirects) return std::unexpected(std::string(msg::kTooManyRedirects));
  std::string normalised;
  // Malformed and Refused give the same error here, unlike in validate_update_url.
  if (judge(target, normalised) != Verdict::Allowed) return std::unexpected(std::string(msg::kUntrustedRedirect));
  return normalised;
}

}  // namespace pelvaro::updater
