/*
 * Fetches a catalog package into memory in two steps: check_snapshot_url turns the given text into
 * a normalized address on an allowed host, and download_snapshot transfers it. The caller runs the
 * check first, since download_snapshot puts its address into the request as given; for redirects
 * it runs the check itself. Failures come back as a DbError, and nothing is kept between calls.
 */
#include "sync/snapshot_download.hpp"

#include <fmt/format.h>

#include <chrono>

#include "platform/http_client.hpp"
#include "platform/text.hpp"
#include "platform/url_parts.hpp"

namespace pelvaro::sync {
namespace {

constexpr int kMaxRedirects = 5;
// A stalled transfer would hold the writer thread and every write behind it.
constexpr std::chrono::seconds kConnectTimeout{30};
constexpr long kLowSpeedBytesPerSecond = 1024;
constexpr std::chrono::seconds kLowSpeedTime{60};
// A package of the full 100 MiB needs about 58 KB per second to finish in this time; a link that
// barely keeps above the 1024-byte floor gets through about 1.8 MB.
constexpr std::chrono::minutes kTotalTimeout{30};

const CatalogHostConfig kHosts{
    {"pelvaro.com", "www.pelvaro.com", "pelvaro.com.tr", "www.pelvaro.com.tr"},
    "pelvaro.com",
};

}  // namespace

const CatalogHostConfig& catalog_host_config() { return kHosts; }

db::DbResult<std::string> check_snapshot_url(std::string_view url_text) {
  const std::string text = platform::trim(url_text);
  // The parse admits any scheme, so an http address of a catalog host is refused further down with
  // the text that names the domain, not as malformed.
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
  auto failed = [](std::string why) {
    return std::unexpected(db::DbError::internal("Snapshot indirilemedi: " + std::move(why)));
  };
  auto client = platform::HttpClient::create();
  if (!client) return failed(std::move(client).error());
  platform::HttpRequest request;
  request.url = start_url;
  // The address check allows HTTPS only, and so does every redirect.
  request.schemes = platform::HttpSchemes::Https;
  request.limits.total = kTotalTimeout;
  request.limits.connect = kConnectTimeout;
  request.limits.low_speed_bytes = kLowSpeedBytesPerSecond;
  request.limits.low_speed_time = kLowSpeedTime;
  request.follow = [](const std::string& location, int redirects) -> std::expected<std::string, std::string> {
    if (redirects > kMaxRedirects) return std::unexpected(std::string("çok fazla yönlendirme"));
    auto next = check_snapshot_url(location);
    if (!next) return std::unexpected(std::string("izin verilmeyen bir adrese yönlendirildi"));
    return std::move(*next);
  };
  // The body of a refusal is not read.
  auto answer = client->fetch(request, {.cap = max_bytes, .read_non_2xx_body = false});
  if (!answer) return failed(std::move(answer).error());
  if (answer->body_end == platform::BodyEnd::TooLarge) {
    return std::unexpected(db::DbError::validation("Snapshot boyutu güvenlik sınırını aşıyor."));
  }
  // Tested before the Whole check: a refusal's body was not read, and the caller should get its
  // HTTP status rather than a body error.
  if (!answer->ok_status()) {
    return std::unexpected(
        db::DbError::internal(fmt::format("Snapshot sunucusu hata döndürdü: HTTP {}", answer->status)));
  }
  if (answer->body_end != platform::BodyEnd::Whole) {
    return std::unexpected(db::DbError::internal("Snapshot baytları okunamadı: " + answer->body_error));
  }
  // Moved out, since returning the member plainly would copy up to max_bytes.
  return std::move(answer->body);
}

}  // namespace pelvaro::sync
