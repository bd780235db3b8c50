/*
 * Decides from a request's headers and path whether the local API answers it, returning either a
 * ready refusal or nothing. The middleware check goes from the Host rule to the token-free routes
 * to the token, comparing digests; the handler-level check compares one header with the
 * environment's token. Both build on the same header lookup, printable-byte test and digest
 * comparison, and keep no state between calls.
 */
#include "http_api/access_checks.hpp"

#include <openssl/crypto.h>

#include <cstdlib>

#include "platform/text.hpp"

namespace pelvaro::http_api {

namespace {

const std::string* header(const HttpHeaders& headers, const char* name) { return find_header(headers, name); }

}  // namespace

bool is_printable_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if (c == '\t') continue;
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

bool is_local_host_header(const HttpHeaders& headers) {
  const std::string* host = header(headers, "host");
  // A request without a Host header passes this rule; one with an unprintable value does not.
  if (host == nullptr) return true;
  if (!is_printable_header_value(*host)) return false;
  std::string_view text = platform::trim_view(*host);
  std::string_view name;
  // An IPv6 literal has colons of its own, so its name ends at the bracket rather than at the
  // first colon: "[::1]:8080" gives "[::1]", "localhost:8080" gives "localhost". An unclosed
  // bracket keeps the whole text, which matches none of the accepted names.
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    name = close == std::string_view::npos ? text : text.substr(0, close + 1);
  } else {
    name = text.substr(0, text.find(':'));
  }
  if (name.empty()) return false;
  const std::string lower = platform::ascii_lower(name);
  return lower == "localhost" || lower == "127.0.0.1" || lower == "[::1]";
}

std::string presented_token(const HttpHeaders& headers) {
  // Order is precedence: the first of these headers with a printable value decides, even if it
  // trims to nothing. An unprintable value is passed over and the next source is tried.
  for (const char* name : {"x-local-token", "x-pelvaro-token"}) {
    const std::string* v = header(headers, name);
    if (v != nullptr && is_printable_header_value(*v)) return platform::trim(*v);
  }
  const std::string* auth = header(headers, "authorization");
  // The scheme is matched with exact case, and its seven characters, space included, are cut off:
  // "Bearer abc" gives "abc".
  if (auth != nullptr && is_printable_header_value(*auth) && auth->size() >= 7 && auth->starts_with("Bearer ")) {
    return platform::trim(std::string_view(*auth).substr(7));
  }
  return {};
}

bool digests_equal(const platform::Sha256& a, const platform::Sha256& b) {
  // Both digests have the same fixed size, so one length serves for the two; CRYPTO_memcmp returns
  // 0 on equality.
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool tokens_match(std::string_view presented, std::string_view expected) {
  return digests_equal(platform::sha256(presented), platform::sha256(expected));
}

ApiResponse unauthorized_response() {
  return error_response(401, "Unauthorized", "Geçersiz veya eksik X-Local-Token başlığı.");
}

ApiResponse forbidden_host_response() {
  return error_response(403, "Forbidden", "Geçersiz Host başlığı (DNS Rebinding engellendi).");
}

// Whole-path comparison: a longer path or a trailing slash still needs the token.
bool is_token_free_path(std::string_view path) { return path == "/api/v1/ping" || path == "/api/v1/health"; }

bool announces_body(const HttpHeaders& headers) {
  if (find_header(headers, "transfer-encoding") != nullptr) return true;
  const std::string* length = find_header(headers, "content-length");
  if (length == nullptr) return false;
  const std::string value = platform::trim(*length);
  // Any character other than '0' counts as a body, so "10" does and "000" or a blank value does
  // not. The number is not parsed, so a huge length cannot overflow.
  return value.find_first_not_of('0') != std::string::npos;
}

std::optional<ApiResponse> local_api_auth_check(const platform::Sha256& server_digest, const std::string& path,
                                                const HttpHeaders& headers) {
  // The Host rule comes before the token-free routes, so even a ping under a foreign host name
  // gets the 403.
  if (!is_local_host_header(headers)) return forbidden_host_response();
  if (is_token_free_path(path)) return std::nullopt;
  // The server token is never empty, so an empty presented token never matches.
  const std::string presented = presented_token(headers);
  if (presented.empty() || !digests_equal(platform::sha256(presented), server_digest)) {
    return unauthorized_response();
  }
  return std::nullopt;
}

std::optional<std::string> environment_api_token() {
  const char* raw = std::getenv("PELVARO_LOCAL_API_TOKEN");
  if (raw == nullptr) return std::nullopt;
  std::string_view text(raw);
  if (!platform::is_valid_utf8(text)) return std::nullopt;
  std::string trimmed = platform::trim(text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<ApiResponse> check_local_api_access(const HttpHeaders& headers) {
  // The environment is read on each call, not cached; without a usable token there is nothing to
  // compare and no refusal.
  auto expected = environment_api_token();
  if (!expected) return std::nullopt;
  const std::string* v = header(headers, "x-local-token");
  if (v == nullptr || !is_printable_header_value(*v) || !tokens_match(*v, *expected)) {
    return unauthorized_response();
  }
  return std::nullopt;
}

}  // namespace pelvaro::http_api
