/*
 * Drives a card-payment app over JSON and HTTP. Both sale and cancel build a URL and a body, go
 * through post_json, and judge the reply first by its HTTP status and then by the status word in
 * the parsed body. post_json works out from the URL whether the request is unencrypted and, if so,
 * attaches a check on the peer's address. Transport failures and unreadable bodies come back as
 * errors in both operations; a refusal is a declined error for a sale but plain false for a
 * cancel.
 */
#include "hardware/okc/android_pos_client.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <optional>

#include "hardware/okc/card_mask.hpp"
#include "json/json.hpp"
#include "platform/clock.hpp"
#include "platform/http_client.hpp"
#include "platform/http_text.hpp"
#include "platform/text.hpp"
#include "platform/url_parts.hpp"
#include "db/try.hpp"

namespace pelvaro::hardware::okc {
namespace {

constexpr std::string_view plain_http_refused =
    "şifresiz http yalnızca yerel ağdaki (loopback, özel veya bağlantı-yerel) adreslere izinlidir";

// Expects host byte order, so the first octet is the top byte. In the 172 range the mask 0xF0
// accepts second octets 16 to 31: 20 & 0xF0 is 16 and passes, 32 & 0xF0 is 32 and does not.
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
  // An IPv4-mapped address carries its IPv4 part in the last four bytes and is judged by the IPv4
  // rules; without this step a mapped 192.168 address would count as not local.
  if (std::memcmp(b, mapped.data(), 12) == 0) {
    const std::uint32_t v4 = (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) | b[15];
    return local_v4(v4);
  }
  return false;
}

bool local_sockaddr(const sockaddr* sa) {
  // The socket address holds the value in network byte order, while local_v4 expects host order.
  // Families other than IPv4 and IPv6 are refused.
  if (sa->sa_family == AF_INET) return local_v4(ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr));
  if (sa->sa_family == AF_INET6) return local_v6(reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr);
  return false;
}

// Whether the request goes out without TLS: everything but https.
bool is_plain_http(const std::string& url) {
  // A URL that does not parse, or that has no scheme, counts as plain, so in doubt the
  // local-address rule applies.
  const auto u = platform::UrlParts::parse(url, platform::UrlSchemes::Guessed);
  const auto scheme = u ? u->scheme() : std::nullopt;
  return !scheme || platform::to_lower(*scheme) != "https";
}

// POSTs a JSON body. No reply head: ConnectionFailed "{url}: {why}".
[[nodiscard]] TerminalResult<platform::HttpAnswer> post_json(const std::string& url, const std::string& body,
                                                             std::chrono::milliseconds timeout, bool skip_error_body) {
  using E = PaymentTerminalError;
  auto client = platform::HttpClient::create();
  if (!client) return std::unexpected(E::connection_failed(fmt::format("{}: {}", url, client.error())));

  platform::HttpRequest request;
  request.url = url;
  request.post_body = body;
  request.headers = {"Content-Type: application/json", "Expect:"};
  request.schemes = platform::HttpSchemes::HttpOrHttps;
  request.limits.total = timeout;
  request.no_proxy = true;  // terminals sit on the shop's own network
  if (is_plain_http(url)) {
    // The URL may hold a host name, which cannot be judged as text, so the rule is handed over as
    // a function on the socket address.
    request.peer_allowed = local_sockaddr;
    request.peer_refusal = std::string(plain_http_refused);
  }
  auto reply = client->fetch(request, {.cap = android_reply_cap, .read_non_2xx_body = !skip_error_body});
  if (!reply) return std::unexpected(E::connection_failed(fmt::format("{}: {}", url, reply.error())));
  return std::move(*reply);
}

template <class T>
[[nodiscard]] TerminalResult<T> parse_reply(const platform::HttpAnswer& r) {
  // Checked before parsing, so that a body cut short is reported with the reason the reading
  // stopped and not as a JSON syntax error.
  if (r.body_end != platform::BodyEnd::Whole) {
    return std::unexpected(PaymentTerminalError::protocol(fmt::format("JSON parse hatası: {}", r.body_error)));
  }
  auto dto = json::read_straight<T>(r.body);
  if (!dto) return std::unexpected(PaymentTerminalError::protocol(fmt::format("JSON parse hatası: {}", dto.error())));
  return std::move(*dto);
}

}  // namespace

bool is_local_network_address(std::string_view ip) {
  // inet_pton needs a NUL-terminated string, which a string_view does not promise. Host names,
  // empty text and addresses with a port parse as neither family and give false.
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
  // The request paths begin with '/', so a slash left at the end here would be doubled in the URL.
  base_url_ = std::string(base_url);
}

TerminalResult<CardPaymentResult> AndroidPosClient::sale(std::int64_t amount_kurus, std::uint8_t installment) {
  using E = PaymentTerminalError;
  if (amount_kurus <= 0) return std::unexpected(E::invalid_amount(amount_kurus));
  const std::string url = fmt::format("{}/api/v1/sale", base_url_);
  const std::string body = json::to_json(AndroidSaleRequestDto{amount_kurus, installment, "TRY"});
  auto reply = TRY(post_json(url, body, request_timeout_, false));

  if (reply.status < 200 || reply.status > 299) {
    // The decline carries the reply's text only if the body arrived whole; otherwise that text
    // stays empty and the HTTP status alone explains the refusal.
    std::string text;
    if (reply.body_end == platform::BodyEnd::Whole) text = platform::decode_body_text(reply.body, reply.content_type);
    return std::unexpected(E::declined(platform::status_with_reason(reply.status), std::move(text)));
  }

  auto dto = TRY(parse_reply<AndroidSaleResponseDto>(reply));
  // The comparison ignores case, so "approved" passes too; the declined error below still carries
  // the word as the app sent it.
  const std::string status = platform::to_upper(dto.status);
  if (status != "SUCCESS" && status != "APPROVED") {
    return std::unexpected(
        E::declined(dto.status, dto.error_message.value_or("Ödeme terminal tarafından reddedildi")));
  }

  CardPaymentResult out;
  out.success = true;
  // Success rests on the status word alone. Optional fields the app left out get fixed fill-ins,
  // so their absence does not turn an approved sale into an error.
  out.provision_code = dto.provision_code.value_or("000000");
  out.rrn = dto.rrn.value_or("000000000000");
  // The app should report a masked number; a full one is masked here so it
  // never reaches slips, screens or logs.
  out.card_masked_pan = dto.card_masked_pan ? mask_card_number(*dto.card_masked_pan) : "**** **** **** ****";
  out.card_brand = dto.card_brand.value_or("Banka Kartı");
  out.slip_merchant_copy = dto.merchant_slip.value_or("");
  out.slip_customer_copy = dto.customer_slip.value_or("");
  // Amount and installment are the requested values, not ones read back from the reply.
  out.amount_kurus = amount_kurus;
  out.installment = installment;
  out.timestamp = static_cast<std::uint64_t>(platform::unix_now());
  return out;
}

TerminalResult<bool> AndroidPosClient::cancel(std::string_view reference) {
  const std::string url = fmt::format("{}/api/v1/cancel", base_url_);
  const std::string body = json::to_json(AndroidCancelRequestDto{std::string(reference)});
  // Error bodies are skipped here because the next line answers false from the status code alone,
  // whereas sale needs the text for its decline message.
  auto reply = TRY(post_json(url, body, request_timeout_, true));
  if (reply.status < 200 || reply.status > 299) return false;
  auto dto = TRY(parse_reply<AndroidCancelResponseDto>(reply));
  const std::string status = platform::to_upper(dto.status);
  return status == "SUCCESS" || status == "CANCELLED";
}

}  // namespace pelvaro::hardware::okc
