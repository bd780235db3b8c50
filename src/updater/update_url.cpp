#include "updater/update_url.hpp"

#include <curl/curl.h>

#include <algorithm>

#include "platform/text.hpp"
#include "updater/update_messages.hpp"
#include "updater/update_settings.hpp"

namespace pelvaro::updater {
namespace {

struct UrlHandle {
  CURLU* h = curl_url();
  ~UrlHandle() { curl_url_cleanup(h); }
};

std::string part_of(CURLU* h, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(h, part, &out, 0) != CURLUE_OK || !out) return {};
  std::string s(out);
  curl_free(out);
  return s;
}

std::string ascii_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

enum class Verdict { Malformed, Refused, Allowed };

Verdict judge(std::string_view text, std::string& normalised) {
  const std::string trimmed(platform::trim_view(text));
  UrlHandle url;
  if (!url.h || trimmed.empty() ||
      curl_url_set(url.h, CURLUPART_URL, trimmed.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return Verdict::Malformed;
  }
  const std::string scheme = ascii_lower(part_of(url.h, CURLUPART_SCHEME));
  const std::string host = ascii_lower(part_of(url.h, CURLUPART_HOST));
  if (host.empty()) return Verdict::Malformed;
  const bool allowed = scheme == "https" && std::ranges::find(kAllowedHosts, host) != kAllowedHosts.end();
  if (!allowed) return Verdict::Refused;
  // As a WHATWG parser would give it: the host in lower case.
  if (curl_url_set(url.h, CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK) return Verdict::Malformed;
  normalised = part_of(url.h, CURLUPART_URL);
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
  if (count > kMaxRedirects) return std::unexpected(std::string(msg::kTooManyRedirects));
  std::string normalised;
  if (judge(target, normalised) != Verdict::Allowed) return std::unexpected(std::string(msg::kUntrustedRedirect));
  return normalised;
}

}  // namespace pelvaro::updater
