#pragma once
// What every route receives: the server token's digest and the API's reads.
#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "http_api/queries/api_pool.hpp"
#include "http_api/api_response.hpp"
#include "http_api/http_server.hpp"
#include "platform/digest.hpp"

namespace pelvaro::http_api {

struct LocalApiState {
  // SHA-256 of the server token: the token itself is not kept in memory
  // longer than start-up needs it.
  platform::Sha256 api_token_digest{};
  std::shared_ptr<ApiReads> reads;
};

// One request as a route sees it: the request and the percent-decoded path
// parameters in path order.
struct RouteRequest {
  const HttpRequest& http;
  std::vector<std::string> params;
};

using RouteHandler = std::function<ApiResponse(const LocalApiState&, const RouteRequest&)>;

}  // namespace pelvaro::http_api
