#pragma once
// What every route receives: the server token and the shared database handle.
#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "http_api/api_response.hpp"

namespace pelvaro::http_api {

struct LocalApiState {
  std::string api_token;
  db::DbState db;
};

// One request as a route sees it: the parsed request and the percent-decoded
// path parameters in path order.
struct RouteRequest {
  const httplib::Request& http;
  std::vector<std::string> params;
};

using RouteHandler = std::function<ApiResponse(const LocalApiState&, const RouteRequest&)>;

}  // namespace pelvaro::http_api
