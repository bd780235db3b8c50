/*
 * Keeps one libcurl URL handle per parsed address and answers from it. A parse makes the handle,
 * lets libcurl read the text under the flags of the chosen scheme rule, and hands over ownership
 * only on success; the readers and the host setter then work on that same handle, so a replaced
 * host shows in later reads.
 */
#include "platform/url_parts.hpp"

#include "platform/curl_library.hpp"

namespace pelvaro::platform {
namespace {

unsigned int parse_flags(UrlSchemes schemes) {
  switch (schemes) {
    case UrlSchemes::Supported:
      return 0;
    case UrlSchemes::Any:
      return CURLU_NON_SUPPORT_SCHEME;
    case UrlSchemes::Guessed:
      return CURLU_GUESS_SCHEME;
  }
  return 0;
}

// libcurl allocates the text it hands out, so it is copied first and then given back with
// curl_free.
std::optional<std::string> part(CURLU* h, CURLUPart which) {
  char* out = nullptr;
  if (curl_url_get(h, which, &out, 0) != CURLUE_OK || !out) return std::nullopt;
  std::string s(out);
  curl_free(out);
  return s;
}

}  // namespace

void UrlParts::Free::operator()(CURLU* h) const { curl_url_cleanup(h); }

std::optional<UrlParts> UrlParts::parse(std::string_view text, UrlSchemes schemes) {
  // Without libcurl no address can be read (nor called).
  if (!curl_library_loaded()) return std::nullopt;
  std::unique_ptr<CURLU, Free> h(curl_url());
  if (!h) return std::nullopt;
  // A string_view need not end in a zero byte, which the C call requires.
  const std::string owned(text);
  if (curl_url_set(h.get(), CURLUPART_URL, owned.c_str(), parse_flags(schemes)) != CURLUE_OK) return std::nullopt;
  return UrlParts(std::move(h));
}

std::optional<std::string> UrlParts::scheme() const { return part(h_.get(), CURLUPART_SCHEME); }
std::optional<std::string> UrlParts::host() const { return part(h_.get(), CURLUPART_HOST); }
std::optional<std::string> UrlParts::url() const { return part(h_.get(), CURLUPART_URL); }

bool UrlParts::set_host(std::string_view host) {
  const std::string owned(host);
  return curl_url_set(h_.get(), CURLUPART_HOST, owned.c_str(), 0) == CURLUE_OK;
}

}  // namespace pelvaro::platform
