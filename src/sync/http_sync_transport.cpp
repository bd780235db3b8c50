#include "sync/http_sync_transport.hpp"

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

bool header_safe(std::string_view value) {
  for (unsigned char c : value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

}  // namespace

HttpSyncTransport::HttpSyncTransport(std::string sync_url, std::optional<std::string> token,
                                     std::chrono::milliseconds timeout)
    : sync_url_(std::move(sync_url)), token_(std::move(token)), timeout_(timeout) {
  if (auto made = platform::HttpClient::create()) client_ = std::move(*made);
}

HttpSyncTransport::~HttpSyncTransport() = default;

std::string HttpSyncTransport::scrub(std::string text) const {
  std::string_view userinfo = userinfo_of(sync_url_);
  platform::replace_all(text, userinfo, "***");
  if (auto colon = userinfo.find(':'); colon != std::string_view::npos) {
    platform::replace_all(text, userinfo.substr(colon + 1), "***");
  }
  if (token_) platform::replace_all(text, *token_, "***");
  return text;
}

std::chrono::milliseconds push_timeout(std::size_t body_bytes, std::chrono::milliseconds base) {
  const auto pieces = static_cast<std::int64_t>((body_bytes + 8 * 1024 - 1) / (8 * 1024));
  return base + pieces * kSyncPushTimeoutPer8KiB;
}

PushResult HttpSyncTransport::push_events(std::span<const OutboxEvent> batch) {
  auto no_answer = [this](std::string why, bool timed_out = false) {
    return std::unexpected(PushFailure{scrub("Ağ/Bağlantı hatası: " + std::move(why)), PushFailureKind::NoAnswer,
                                       std::nullopt, timed_out});
  };
  std::lock_guard lock(mu_);
  if (!client_) return no_answer("HTTP istemcisi oluşturulamadı");

  platform::HttpRequest request;
  request.url = sync_url_;
  request.schemes = platform::HttpSchemes::HttpOrHttps;
  request.headers.push_back("Content-Type: application/json");
  if (token_) {
    // A line break in the token would smuggle further headers into the request.
    if (!header_safe(*token_)) return no_answer("Authorization başlık değeri geçersiz");
    request.headers.push_back("Authorization: Bearer " + *token_);
  }
  // curl would otherwise announce large bodies with "Expect: 100-continue".
  request.headers.push_back("Expect:");
  request.post_body = push_body(batch);
  request.limits.total = push_timeout(request.post_body->size(), timeout_);

  // The rest of a long body is read and dropped, so the connection stays usable.
  const auto started = std::chrono::steady_clock::now();
  auto answer = client_->fetch(request, {.cap = kBodyReadCap, .keep_first_on_overflow = true});
  if (!answer) {
    // A failure this close to the limit is the limit (curl's own words vary).
    const bool timed_out = std::chrono::steady_clock::now() - started >= request.limits.total * 9 / 10;
    return no_answer(std::move(answer).error(), timed_out);
  }
  if (answer->ok_status()) return {};
  // A body cut off by the time-out or a lost connection counts as empty.
  std::string text = answer->body_end == platform::BodyEnd::Whole
                         ? platform::cut_utf8(platform::decode_body_text(answer->body, answer->content_type),
                                              kMaxStoredBodyBytes)
                         : "";
  std::string said = fmt::format("Sunucu HTTP {} döndürdü: {}", platform::status_with_reason(answer->status), text);
  // When the endpoint itself refuses, the shop is told what to do first.
  if (auto reason = endpoint_refusal_reason(answer->status); !reason.empty()) said = fmt::format("{}: {}", reason, said);
  PushFailure failure{scrub(std::move(said)), failure_kind_of(answer->status)};
  failure.status = answer->status;
  if (answer->retry_after) {
    const std::string& asked = *answer->retry_after;
    if (!platform::http_date_seconds(asked)) {
      if (auto wait = platform::retry_after_seconds(asked, 0)) failure.retry_after = std::chrono::seconds(*wait);
    } else if (auto sent = answer->date ? platform::http_date_seconds(*answer->date) : std::nullopt) {
      // A date is the endpoint's clock: read against its own Date, never
      // against the till's, which may be off by hours. Without a Date the
      // plain backoff holds.
      failure.retry_after = std::chrono::seconds(*platform::retry_after_seconds(asked, *sent));
      failure.retry_after_dated = true;
    }
  }
  return std::unexpected(std::move(failure));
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
