#include "updater/update_http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <mutex>

#include "platform/test_trust.hpp"
#include "updater/update_messages.hpp"
#include "updater/update_settings.hpp"
#include "updater/update_url.hpp"

namespace pelvaro::updater {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool starts_with_nocase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view header_value(std::string_view line, std::size_t name_length) {
  std::string_view v = line.substr(name_length);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

std::optional<std::uint64_t> parse_length(std::string_view v) {
  if (v.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(n, 10u, &n) || __builtin_add_overflow(n, static_cast<std::uint64_t>(c - '0'), &n)) {
      return std::nullopt;
    }
  }
  return n;
}

// One response of one hop.
struct Hop {
  CURL* curl = nullptr;
  const Receiver* receiver = nullptr;
  std::optional<std::uint64_t> content_length;
  bool chunked = false;
  bool has_location = false;
  bool is_redirect = false;
  bool head_given = false;
  bool stopped = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new response (after an interim 1xx): forget what the last one said.
    hop->content_length.reset();
    hop->chunked = false;
    hop->has_location = false;
    return n;
  }
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(hop->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return n;
    if (status >= 300 && status < 400 && hop->has_location) {
      hop->is_redirect = true;
      return n;
    }
    ResponseHead head{status, hop->chunked ? std::nullopt : hop->content_length};
    hop->head_given = true;
    if (hop->receiver->on_head && !hop->receiver->on_head(head)) {
      hop->stopped = true;
      return 0;
    }
    return n;
  }
  if (starts_with_nocase(line, "content-length:")) {
    hop->content_length = parse_length(header_value(line, 15));
  } else if (starts_with_nocase(line, "transfer-encoding:")) {
    hop->chunked = header_value(line, 18).find("chunked") != std::string_view::npos;
  } else if (starts_with_nocase(line, "location:")) {
    hop->has_location = !header_value(line, 9).empty();
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const size_t n = size * count;
  if (hop->is_redirect || n == 0) return n;  // a redirect's body is not read
  if (hop->receiver->on_data && !hop->receiver->on_data(std::string_view(data, n))) {
    hop->stopped = true;
    return 0;
  }
  return n;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

}  // namespace

std::expected<UpdateHttpClient, std::string> UpdateHttpClient::build(std::chrono::seconds request_timeout) {
  global_init();
  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(fmt::format("{}HTTP istemcisi başlatılamadı", msg::kClientFailed));
  return UpdateHttpClient(curl, request_timeout);
}

UpdateHttpClient::UpdateHttpClient(UpdateHttpClient&& other) noexcept
    : curl_(other.curl_), timeout_(other.timeout_) {
  other.curl_ = nullptr;
}

UpdateHttpClient::~UpdateHttpClient() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

RequestResult UpdateHttpClient::get(const std::string& url, const std::vector<std::string>& headers,
                                    const Receiver& receiver) {
  CURL* c = static_cast<CURL*>(curl_);
  HeaderList list;
  for (const auto& h : headers) {
    curl_slist* next = curl_slist_append(list.list, h.c_str());
    if (!next) return {RequestEnd::NoAnswer, "istek başlıkları hazırlanamadı"};
    list.list = next;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  std::string target = url;
  for (int redirects = 0;; ) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {RequestEnd::NoAnswer, "istek zaman aşımına uğradı"};

    Hop hop;
    hop.curl = c;
    hop.receiver = &receiver;
    char error_buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // each redirect goes through the policy
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.list);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    platform::apply_test_trust(c);

    const CURLcode rc = curl_easy_perform(c);
    char* location = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    const std::string next = location ? location : "";
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    const std::string why = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));

    if (hop.stopped) return {RequestEnd::Stopped, {}};
    if (hop.is_redirect) {
      auto followed = update_redirect_policy(next, ++redirects);
      if (!followed) return {RequestEnd::NoAnswer, std::move(followed).error()};
      target = std::move(*followed);
      continue;
    }
    if (!hop.head_given) return {RequestEnd::NoAnswer, why};
    if (rc != CURLE_OK) return {RequestEnd::BodyBroken, why};
    return {RequestEnd::Complete, {}};
  }
}

}  // namespace pelvaro::updater
