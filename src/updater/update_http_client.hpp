#pragma once
// The HTTPS client of every updater request: the updater's user agent,
// connection and request time-outs, TLS verified, and redirects followed one
// by one under update_redirect_policy. A request hands its final answer to
// a receiver: the head first, then the body piece by piece as it arrives.
#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "platform/http_client.hpp"

namespace pelvaro::updater {

using ResponseHead = platform::HttpHead;
using Receiver = platform::HttpReceiver;
using RequestEnd = platform::HttpEnd;
using RequestResult = platform::HttpResult;

class UpdateHttpClient {
 public:
  // request_timeout covers the whole exchange, redirects and body included.
  // Failure: "Güvenli ağ istemcisi oluşturulamadı: {}".
  [[nodiscard]] static std::expected<UpdateHttpClient, std::string> build(std::chrono::seconds request_timeout);

  // GET without a body. `url` has passed validate_update_url; `headers` are
  // whole header lines ("Cache-Control: no-cache").
  RequestResult get(const std::string& url, const std::vector<std::string>& headers, const Receiver& receiver);

 private:
  UpdateHttpClient(platform::HttpClient client, std::chrono::seconds timeout)
      : client_(std::move(client)), timeout_(timeout) {}
  platform::HttpClient client_;
  std::chrono::seconds timeout_;
};

}  // namespace pelvaro::updater
