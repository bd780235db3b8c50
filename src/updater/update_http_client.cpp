/*
 * Wraps the platform HTTP client so that updater requests share one set of limits and rules. build
 * fixes the total time-out, and get applies it to each request along with the HTTPS restriction.
 */
#include "updater/update_http_client.hpp"

#include <fmt/format.h>

#include "updater/update_messages.hpp"
#include "updater/update_settings.hpp"
#include "updater/update_url.hpp"

namespace pelvaro::updater {

std::expected<UpdateHttpClient, std::string> UpdateHttpClient::build(std::chrono::seconds request_timeout) {
  auto client = platform::HttpClient::create();
  if (!client) return std::unexpected(fmt::format("{}HTTP istemcisi başlatılamadı", msg::kClientFailed));
  return UpdateHttpClient(std::move(*client), request_timeout);
}

RequestResult UpdateHttpClient::get(const std::string& url, const std::vector<std::string>& headers,
                                    const Receiver& receiver) {
  platform::HttpRequest request;
  request.url = url;
  request.headers = headers;
  request.user_agent = std::string(kUserAgent);
  request.schemes = platform::HttpSchemes::Https;
  request.limits.total = timeout_;
  request.limits.connect = kConnectTimeout;
  // The first address is checked by the caller, but redirect targets are known only during the
  // request, so the policy judges them here from the location and the redirect count.
  request.follow = [](const std::string& location, int redirects) { return update_redirect_policy(location, redirects); };
  return client_.perform(request, receiver);
}

}  // namespace pelvaro::updater
