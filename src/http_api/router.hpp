#pragma once
// The route table and the layers around it: the CORS layer outermost, then
// the access middleware, then the route (or the 404/405 fallback).
#include <string>
#include <string_view>
#include <vector>

#include "http_api/local_api_state.hpp"

namespace pelvaro::http_api {

struct Route {
  std::string method;                 // "GET" or "POST"
  std::vector<std::string> segments;  // "{name}" marks a path parameter
  RouteHandler handler;
  // False for the routes that answer without the database (the health check):
  // they are served at once on the server's event thread.
  bool reads_database = true;
};

// The allowed origins of the CORS policy, in order.
std::vector<std::string> collect_cors_origins();

// Every route of the API in registration order.
std::vector<Route> local_api_routes();

// Serves one request through every layer.
HttpResponse handle_local_api_request(const LocalApiState& state, const std::vector<Route>& routes,
                                      const HttpRequest& req);

// Judges a request by its header alone: the Host and token refusal (with the
// CORS layer's headers), answered before any of the body is read; requests
// that read no database (OPTIONS, the health check, 404 and 405) inline; the
// rest queued.
HttpAdmission admit_local_api_request(const LocalApiState& state, const std::vector<Route>& routes,
                                      const HttpRequest& header);

ApiResponse http_health(const LocalApiState& state, const RouteRequest& req);

}  // namespace pelvaro::http_api
