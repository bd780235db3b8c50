#include "sync/snapshot_download.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "platform/test_trust.hpp"
#include "platform/text.hpp"
#include "platform/url_parts.hpp"

namespace pelvaro::sync {
namespace {

constexpr int kMaxRedirects = 5;
// A stalled transfer would hold the writer thread and every write behind it.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedBytesPerSecond = 1024;
constexpr long kLowSpeedSeconds = 60;
constexpr long kTotalTimeoutSeconds = 30 * 60;

const CatalogHostConfig kHosts{
    {"pelvaro.com", "www.pelvaro.com", "pelvaro.com.tr", "www.pelvaro.com.tr"},
    "pelvaro.com",
};

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  std::size_t max_bytes = 0;
  bool too_big = false;
};

size_t receive(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // The body of a refusal or a redirect is not read.
  if (status < 200 || status > 299) return 0;
  if (n > t->max_bytes - t->body.size()) {
    t->too_big = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

struct EasyHandle {
  CURL* h = curl_easy_init();
  ~EasyHandle() {
    if (h) curl_easy_cleanup(h);
  }
};

}  // namespace

const CatalogHostConfig& catalog_host_config() { return kHosts; }

db::DbResult<std::string> check_snapshot_url(std::string_view url_text) {
  global_init();
  const std::string text = platform::trim(url_text);
  auto url = text.empty() ? std::nullopt : platform::UrlParts::parse(text, platform::UrlSchemes::Any);
  if (!url) return std::unexpected(db::DbError::validation("Geçersiz snapshot URL biçimi"));
  const std::string scheme = platform::ascii_lower(url->scheme().value_or(""));
  const std::string host = platform::ascii_lower(url->host().value_or(""));
  bool allowed = false;
  if (scheme == "https") {
    for (auto h : kHosts.hosts) allowed = allowed || host == h;
  }
  if (!allowed) {
    return std::unexpected(db::DbError::validation(fmt::format(
        "Güvenlik nedeniyle yalnızca {} HTTPS katalog paketleri indirilebilir.", kHosts.display_domain)));
  }
  std::string normalized = url->url().value_or("");
  if (normalized.empty()) return std::unexpected(db::DbError::validation("Geçersiz snapshot URL biçimi"));
  return normalized;
}

db::DbResult<std::string> download_snapshot(const std::string& start_url, std::size_t max_bytes) {
  global_init();
  auto failed = [](std::string why) {
    return std::unexpected(db::DbError::internal("Snapshot indirilemedi: " + std::move(why)));
  };
  EasyHandle easy;
  if (!easy.h) return failed("HTTP istemcisi oluşturulamadı");
  std::string url = start_url;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    Transfer t;
    t.curl = easy.h;
    t.max_bytes = max_bytes;
    char error_buffer[CURL_ERROR_SIZE] = {0};
    CURL* c = easy.h;
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The address check allowed HTTPS only; curl speaks nothing else.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are checked here, one by one
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    platform::apply_test_trust(c);

    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    const std::string redirect = location ? location : "";
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    const std::string why = error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(rc));

    if (t.too_big) return std::unexpected(db::DbError::validation("Snapshot boyutu güvenlik sınırını aşıyor."));
    if (status == 0) return failed(why);
    if (status >= 300 && status <= 399 && !redirect.empty()) {
      auto next = check_snapshot_url(redirect);
      if (!next) return failed("izin verilmeyen bir adrese yönlendirildi");
      url = std::move(*next);
      continue;
    }
    if (status < 200 || status > 299) {
      return std::unexpected(db::DbError::internal(fmt::format("Snapshot sunucusu hata döndürdü: HTTP {}", status)));
    }
    if (rc != CURLE_OK) return std::unexpected(db::DbError::internal("Snapshot baytları okunamadı: " + why));
    return std::move(t.body);
  }
  return failed("çok fazla yönlendirme");
}

}  // namespace pelvaro::sync
