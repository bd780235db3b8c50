#pragma once
// The HTTPS client of every updater request: the updater's user agent,
// connection and request time-outs, TLS verified, and redirects followed one
// by one under update_redirect_policy. A request hands its final answer to
// a receiver: the head first, then the body piece by piece as it arrives.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelvaro::updater {

struct ResponseHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
};

struct Receiver {
  // Once, for the final answer (not for a followed redirect). false stops the request.
  std::function<bool(const ResponseHead&)> on_head;
  // Each piece of body data, in order. false stops the request.
  std::function<bool(std::string_view)> on_data;
};

enum class RequestEnd {
  Complete,    // the whole body was received
  Stopped,     // the receiver said stop; it knows why
  NoAnswer,    // no final answer: connection, TLS, time-out, a refused redirect
  BodyBroken,  // the answer began but its body did not arrive whole
};

struct RequestResult {
  RequestEnd end = RequestEnd::Complete;
  std::string error;  // for NoAnswer and BodyBroken: the client's own text
};

class UpdateHttpClient {
 public:
  // request_timeout covers the whole exchange, redirects and body included.
  // Failure: "Güvenli ağ istemcisi oluşturulamadı: {}".
  [[nodiscard]] static std::expected<UpdateHttpClient, std::string> build(std::chrono::seconds request_timeout);

  UpdateHttpClient(UpdateHttpClient&& other) noexcept;
  UpdateHttpClient& operator=(UpdateHttpClient&&) = delete;
  UpdateHttpClient(const UpdateHttpClient&) = delete;
  UpdateHttpClient& operator=(const UpdateHttpClient&) = delete;
  ~UpdateHttpClient();

  // GET without a body. `url` has passed validate_update_url; `headers` are
  // whole header lines ("Cache-Control: no-cache").
  RequestResult get(const std::string& url, const std::vector<std::string>& headers, const Receiver& receiver);

 private:
  UpdateHttpClient(void* curl, std::chrono::seconds timeout) : curl_(curl), timeout_(timeout) {}
  void* curl_ = nullptr;
  std::chrono::seconds timeout_;
};

}  // namespace pelvaro::updater
