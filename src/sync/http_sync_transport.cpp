#include "sync/http_sync_transport.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cstring>
#include <mutex>

#include "platform/http_text.hpp"
#include "platform/text.hpp"

namespace pelvaro::sync {
namespace {

// Bytes of a refusing answer's body kept for decoding; enough for the
// stored 8 KiB in any encoding. The rest is read and dropped.
constexpr std::size_t kBodyReadCap = 64 * 1024;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() < kBodyReadCap) body->append(data, std::min(n, kBodyReadCap - body->size()));
  return n;
}

// The user-info of an address ("user:secret" in scheme://user:secret@host/).
std::string_view userinfo_of(std::string_view url) {
  auto scheme_end = url.find("://");
  std::size_t start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  auto authority_end = url.find_first_of("/?#", start);
  std::string_view authority =
      url.substr(start, authority_end == std::string_view::npos ? std::string_view::npos : authority_end - start);
  auto at = authority.rfind('@');
  if (at == std::string_view::npos) return {};
  return authority.substr(0, at);
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

bool header_safe(std::string_view value) {
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

}  // namespace

HttpSyncTransport::HttpSyncTransport(std::string sync_url, std::optional<std::string> token,
                                     std::chrono::milliseconds timeout)
    : sync_url_(std::move(sync_url)), token_(std::move(token)), timeout_(timeout) {
  global_init();
  curl_ = curl_easy_init();
}

HttpSyncTransport::~HttpSyncTransport() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

std::string HttpSyncTransport::scrub(std::string text) const {
  std::string_view userinfo = userinfo_of(sync_url_);
  replace_all(text, userinfo, "***");
  if (auto colon = userinfo.find(':'); colon != std::string_view::npos) replace_all(text, userinfo.substr(colon + 1), "***");
  if (token_) replace_all(text, *token_, "***");
  return text;
}

PushResult HttpSyncTransport::push_events(std::span<const OutboxEvent> batch) {
  auto no_answer = [this](std::string why) {
    return std::unexpected(PushFailure{scrub("Ağ/Bağlantı hatası: " + std::move(why)), false});
  };
  std::lock_guard lock(mu_);
  CURL* curl = static_cast<CURL*>(curl_);
  if (!curl) return no_answer("HTTP istemcisi oluşturulamadı");

  HeaderList headers;
  if (!headers.add("Content-Type: application/json")) return no_answer("başlıklar hazırlanamadı");
  if (token_) {
    // A line break in the token would smuggle further headers into the request.
    if (!header_safe(*token_)) return no_answer("Authorization başlık değeri geçersiz");
    if (!headers.add("Authorization: Bearer " + *token_)) return no_answer("başlıklar hazırlanamadı");
  }
  // curl would otherwise announce large bodies with "Expect: 100-continue".
  if (!headers.add("Expect:")) return no_answer("başlıklar hazırlanamadı");

  const std::string body = push_body(batch);
  std::string answer_body;
  char error_buffer[CURL_ERROR_SIZE] = {0};

  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, sync_url_.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer_body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  char* content_type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &content_type);
  const std::string content_type_text = content_type ? content_type : "";
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

  if (status == 0) {
    std::string why = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));
    return no_answer(std::move(why));
  }
  if (status >= 200 && status <= 299) return {};
  // A body cut off by the time-out or a lost connection counts as empty.
  std::string text =
      rc == CURLE_OK ? platform::cut_utf8(platform::decode_body_text(answer_body, content_type_text), kMaxStoredBodyBytes)
                     : "";
  return std::unexpected(PushFailure{
      scrub(fmt::format("Sunucu HTTP {} döndürdü: {}", platform::status_with_reason(status), text)), true});
}

std::shared_ptr<HttpSyncTransport> new_http_sync_transport(std::string sync_url, std::optional<std::string> token,
                                                           std::chrono::milliseconds timeout) {
  return std::make_shared<HttpSyncTransport>(std::move(sync_url), std::move(token), timeout);
}

std::string redact_url(std::string_view url) {
  std::string out(url);
  std::string_view userinfo = userinfo_of(url);
  if (!userinfo.empty()) {
    auto pos = out.find(userinfo);
    out.replace(pos, userinfo.size() + 1, "");  // with its '@'
  }
  return out;
}

}  // namespace pelvaro::sync
