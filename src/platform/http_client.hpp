#pragma once
// The one outbound HTTP client (libcurl underneath). Each caller sets its own
// limits (time-outs, body cap), the schemes it may speak, whether and where
// redirects are followed, and whom it trusts; TLS certificates and host names
// are always verified. A request's answer reaches a receiver as it arrives
// (head first, then the body piece by piece), or is collected whole by fetch.
// Failures are values with a text: libcurl's own for what went wrong on the
// wire, ours (Turkish) for what this client refused.
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelvaro::platform {

enum class HttpSchemes {
  Https,        // HTTPS only, redirects included
  HttpOrHttps,  // plain http too
};

struct HttpLimits {
  // The whole exchange, followed redirects and the body included; zero: none.
  std::chrono::milliseconds total{0};
  // Setting up the connection; zero: libcurl's default.
  std::chrono::milliseconds connect{0};
  // Ends a transfer slower than low_speed_bytes a second for low_speed_time; zero: no such check.
  long low_speed_bytes = 0;
  std::chrono::seconds low_speed_time{0};
};

struct HttpTrust {
  std::string ca_file;     // PEM authorities trusted instead of the system's; empty: the system's
  std::string pinned_key;  // the server's public key ("sha256//…" or a PEM/DER file); empty: any key
};

// Given the address a 3xx answer points to (resolved against the request's)
// and how many redirects the request has met so far, this one included: the
// address to follow, or why not.
using RedirectPolicy = std::function<std::expected<std::string, std::string>(const std::string& location, int redirects)>;

struct HttpRequest {
  std::string url;
  std::optional<std::string> post_body;  // none: GET
  std::vector<std::string> headers;      // whole lines ("Content-Type: application/json")
  std::string user_agent;                // empty: none sent
  HttpSchemes schemes = HttpSchemes::Https;
  HttpLimits limits;
  HttpTrust trust;
  // Empty: redirects are not followed, a 3xx is the answer.
  RedirectPolicy follow;
  // When set, every address a connection would go to is asked first; a
  // refused one ends the request with peer_refusal as its text.
  std::function<bool(const sockaddr*)> peer_allowed;
  std::string peer_refusal;
  bool no_proxy = false;  // never through a proxy
};

struct HttpHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;  // as announced; none for a chunked body
  std::optional<std::string> content_type;      // the first Content-Type, blanks trimmed
  std::optional<std::string> retry_after;       // the first Retry-After, blanks trimmed
  std::optional<std::string> date;              // the first Date, blanks trimmed
};

struct HttpReceiver {
  // Once, for the final answer (not for an interim 1xx or a followed redirect). false stops the request.
  std::function<bool(const HttpHead&)> on_head;
  // Each piece of body data, in order. false stops the request.
  std::function<bool(std::string_view)> on_data;
};

enum class HttpEnd {
  Complete,    // the whole body was received
  Stopped,     // the receiver said stop; it knows why
  NoAnswer,    // no final answer: connection, TLS, time-out, a refused redirect or address
  BodyBroken,  // the answer began but its body did not arrive whole
};

struct HttpResult {
  HttpEnd end = HttpEnd::Complete;
  std::string error;  // for NoAnswer and BodyBroken
};

// How fetch keeps a body.
struct BodyRules {
  std::size_t cap = std::numeric_limits<std::size_t>::max();
  bool keep_first_on_overflow = false;  // true: bytes over the cap are read and dropped; false: the body fails
  bool read_non_2xx_body = true;        // false: the body of an answer other than 2xx is not read
};

enum class BodyEnd { Whole, NotRead, TooLarge, Broken };

struct HttpAnswer {
  long status = 0;
  std::optional<std::string> content_type;
  std::optional<std::string> retry_after;
  std::optional<std::string> date;  // the answer's own clock
  std::string body;     // what was kept
  BodyEnd body_end = BodyEnd::Whole;
  std::string body_error;  // TooLarge: "yanıt gövdesi {cap} baytı aşıyor"; Broken: why
  bool ok_status() const { return status >= 200 && status <= 299; }
};

class HttpClient {
 public:
  // Failure: "HTTP istemcisi oluşturulamadı".
  [[nodiscard]] static std::expected<HttpClient, std::string> create();

  HttpClient(HttpClient&& other) noexcept;
  HttpClient& operator=(HttpClient&& other) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // One request; one at a time per client. The connection may be kept for the next.
  HttpResult perform(const HttpRequest& request, const HttpReceiver& receiver);

  // The answer with its body as `rules` keep it; no final answer: the text why.
  [[nodiscard]] std::expected<HttpAnswer, std::string> fetch(const HttpRequest& request, const BodyRules& rules = {});

 private:
  explicit HttpClient(void* curl) : curl_(curl) {}
  void* curl_ = nullptr;  // CURL*
};

}  // namespace pelvaro::platform
