#include "hardware/okc/android_pos_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "hardware/okc/card_mask.hpp"
#include "json/json.hpp"
#include "platform/clock.hpp"
#include "platform/http_text.hpp"
#include "platform/number_text.hpp"
#include "platform/text.hpp"
#include "platform/url_parts.hpp"
#include "db/try.hpp"

namespace pelvaro::hardware::okc {
namespace {

constexpr std::string_view plain_http_refused =
    "şifresiz http yalnızca yerel ağdaki (loopback, özel veya bağlantı-yerel) adreslere izinlidir";

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool local_v4(std::uint32_t a) {
  const auto b0 = a >> 24;
  const auto b1 = (a >> 16) & 0xFF;
  return b0 == 127                          // loopback
         || b0 == 10                        // private
         || (b0 == 172 && (b1 & 0xF0) == 16)
         || (b0 == 192 && b1 == 168)
         || (b0 == 169 && b1 == 254);       // link-local
}

bool local_v6(const in6_addr& a) {
  const std::uint8_t* b = a.s6_addr;
  static constexpr std::array<std::uint8_t, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (std::memcmp(b, loopback.data(), 16) == 0) return true;
  if ((b[0] & 0xFE) == 0xFC) return true;                   // unique local fc00::/7
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;   // link-local fe80::/10
  static constexpr std::array<std::uint8_t, 12> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(b, mapped.data(), 12) == 0) {
    const std::uint32_t v4 = (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) | b[15];
    return local_v4(v4);
  }
  return false;
}

bool local_sockaddr(const sockaddr* sa) {
  if (sa->sa_family == AF_INET) return local_v4(ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr));
  if (sa->sa_family == AF_INET6) return local_v6(reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr);
  return false;
}

// Whether the request goes out without TLS: everything but https.
bool is_plain_http(const std::string& url) {
  const auto u = platform::UrlParts::parse(url, platform::UrlSchemes::Guessed);
  const auto scheme = u ? u->scheme() : std::nullopt;
  return !scheme || platform::to_lower(*scheme) != "https";
}

struct Reply {
  long status = 0;
  std::optional<std::string> content_type;
  std::string body;
  bool body_ok = false;          // the whole body was read
  std::string body_failure;      // why not
};

// One POST in progress.
struct Transfer {
  bool plain_http = true;
  bool refused_address = false;
  bool skip_error_body = false;  // stop at the head when the status is not 2xx

  bool head_done = false;
  long status = 0;
  bool content_type_seen = false;
  std::optional<std::string> content_type;
  std::string body;
  bool too_large = false;

  bool ok_status() const { return status >= 200 && status <= 299; }
};

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new reply head (after an interim 1xx one): start over.
    t->status = 0;
    t->content_type_seen = false;
    t->content_type.reset();
    const std::size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      std::size_t end = sp + 1;
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
      // A status has three digits; a longer run is no status (0), not an overflow.
      t->status = platform::read_decimal(line.substr(sp + 1, end - sp - 1), 0, 999).value_or(0);
    }
    return n;
  }
  if (trim_blanks(line).empty()) {
    if (t->status >= 200 || t->status < 100) {
      t->head_done = true;
      if (t->skip_error_body && !t->ok_status()) return 0;  // the body is not wanted
    }
    return n;
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && !t->content_type_seen) {
    const std::string name = platform::to_lower(trim_blanks(line.substr(0, colon)));
    if (name == "content-type") {
      t->content_type_seen = true;
      t->content_type = std::string(trim_blanks(line.substr(colon + 1)));
    }
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->body.size() + n > android_reply_cap) {
    t->too_large = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* addr) {
  auto* t = static_cast<Transfer*>(user);
  if (t->plain_http && !local_sockaddr(&addr->addr)) {
    t->refused_address = true;
    return CURL_SOCKET_BAD;
  }
  return ::socket(addr->family, addr->socktype | SOCK_CLOEXEC, addr->protocol);
}

// POSTs a JSON body. No reply head: ConnectionFailed "{url}: {why}".
[[nodiscard]] TerminalResult<Reply> post_json(const std::string& url, const std::string& body, std::chrono::milliseconds timeout,
                                bool skip_error_body) {
  init_curl_once();
  using E = PaymentTerminalError;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(E::connection_failed(fmt::format("{}: HTTP istemcisi oluşturulamadı", url)));

  Transfer t;
  t.plain_http = is_plain_http(url);
  t.skip_error_body = skip_error_body;
  std::array<char, CURL_ERROR_SIZE> errbuf{};
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
  headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
  if (headers) headers.reset(curl_slist_append(headers.release(), "Expect:"));

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");  // terminals sit on the shop's own network
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &on_open_socket);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf.data());

  const CURLcode rc = curl_easy_perform(h);
  const auto describe = [&] {
    if (t.refused_address) return std::string(plain_http_refused);
    if (t.too_large) return fmt::format("yanıt gövdesi {} baytı aşıyor", android_reply_cap);
    if (errbuf[0] != '\0') return std::string(errbuf.data());
    return std::string(curl_easy_strerror(rc));
  };
  if (!t.head_done) return std::unexpected(E::connection_failed(fmt::format("{}: {}", url, describe())));

  Reply r;
  r.status = t.status;
  r.content_type = std::move(t.content_type);
  r.body_ok = rc == CURLE_OK;
  if (!r.body_ok) r.body_failure = describe();
  r.body = std::move(t.body);
  return r;
}

template <class T>
[[nodiscard]] TerminalResult<T> parse_reply(const Reply& r) {
  if (!r.body_ok) return std::unexpected(PaymentTerminalError::protocol(fmt::format("JSON parse hatası: {}", r.body_failure)));
  auto dto = json::read_straight<T>(r.body);
  if (!dto) return std::unexpected(PaymentTerminalError::protocol(fmt::format("JSON parse hatası: {}", dto.error())));
  return std::move(*dto);
}

}  // namespace

bool is_local_network_address(std::string_view ip) {
  const std::string text(ip);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return local_v4(ntohl(v4.s_addr));
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return local_v6(v6);
  return false;
}

AndroidPosClient::AndroidPosClient(std::string_view base_url, std::chrono::milliseconds request_timeout)
    : request_timeout_(request_timeout) {
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  base_url_ = std::string(base_url);
}

TerminalResult<CardPaymentResult> AndroidPosClient::sale(std::int64_t amount_kurus, std::uint8_t installment) {
  using E = PaymentTerminalError;
  if (amount_kurus <= 0) return std::unexpected(E::invalid_amount(amount_kurus));
  const std::string url = fmt::format("{}/api/v1/sale", base_url_);
  const std::string body = json::to_json(AndroidSaleRequestDto{amount_kurus, installment, "TRY"});
  auto reply = TRY(post_json(url, body, request_timeout_, false));

  if (reply.status < 200 || reply.status > 299) {
    std::string text;
    if (reply.body_ok) text = platform::decode_body_text(reply.body, reply.content_type);
    return std::unexpected(E::declined(platform::status_with_reason(reply.status), std::move(text)));
  }

  auto dto = TRY(parse_reply<AndroidSaleResponseDto>(reply));
  const std::string status = platform::to_upper(dto.status);
  if (status != "SUCCESS" && status != "APPROVED") {
    return std::unexpected(
        E::declined(dto.status, dto.error_message.value_or("Ödeme terminal tarafından reddedildi")));
  }

  CardPaymentResult out;
  out.success = true;
  out.provision_code = dto.provision_code.value_or("000000");
  out.rrn = dto.rrn.value_or("000000000000");
  // The app should report a masked number; a full one is masked here so it
  // never reaches slips, screens or logs.
  out.card_masked_pan = dto.card_masked_pan ? mask_card_number(*dto.card_masked_pan) : "**** **** **** ****";
  out.card_brand = dto.card_brand.value_or("Banka Kartı");
  out.slip_merchant_copy = dto.merchant_slip.value_or("");
  out.slip_customer_copy = dto.customer_slip.value_or("");
  out.amount_kurus = amount_kurus;
  out.installment = installment;
  out.timestamp = static_cast<std::uint64_t>(platform::unix_now());
  return out;
}

TerminalResult<bool> AndroidPosClient::cancel(std::string_view reference) {
  const std::string url = fmt::format("{}/api/v1/cancel", base_url_);
  const std::string body = json::to_json(AndroidCancelRequestDto{std::string(reference)});
  auto reply = TRY(post_json(url, body, request_timeout_, true));
  if (reply.status < 200 || reply.status > 299) return false;
  auto dto = TRY(parse_reply<AndroidCancelResponseDto>(reply));
  const std::string status = platform::to_upper(dto.status);
  return status == "SUCCESS" || status == "CANCELLED";
}

}  // namespace pelvaro::hardware::okc
