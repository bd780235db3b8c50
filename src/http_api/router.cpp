/*
 * Judges and serves a request in two steps that share the same helpers. Admission sees only the
 * header and picks refused, inline or queued; handling then runs the access check again, looks at
 * the body, finds the route and calls its handler. Both steps cut the path and search the table
 * with the same functions, so they agree on which route a request means. Answers from either step
 * get the CORS headers, refusals included.
 */
#include "http_api/router.hpp"

#include <optional>

#include "http_api/access_checks.hpp"
#include "http_api/query_params.hpp"
#include "platform/text.hpp"

namespace pelvaro::http_api {

namespace {

// Compared with the Origin header as whole strings, so scheme, host and port must all match
// exactly.
constexpr std::string_view kAllowedOrigins[] = {
    "pelvaro://localhost",        // the web view's own scheme
    "http://pelvaro.localhost",   // the web view's local host name
    "https://pelvaro.localhost",
#ifndef NDEBUG
    // Development servers of the front-end: debug builds only.
    "http://localhost:5173",
    "http://localhost:1420",
#endif
};

// Percent-decodes one path segment; none when an escape is broken or the
// result is not UTF-8 text.
std::optional<std::string> decode_segment(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      // Both digits must lie inside the segment: "%41" passes with i = 0 and size 3, while "a%4"
      // stops here with i = 1.
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hex_digit(s[i + 1]);
      int lo = hex_digit(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%41" gives 4 * 16 + 1 = 65, the letter "A". A "+" is copied as it stands, unlike in a
      // query string.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  // Checked on the whole result, because one character may be spread over several escapes, as in
  // "%C3%BC".
  if (!platform::is_valid_utf8(out)) return std::nullopt;
  return out;
}

// The raw path of the request target, without the query string.
std::string raw_path(const HttpRequest& req) {
  std::string_view target = req.target;
  // Without a "?" the find gives npos, and substr then keeps the whole target.
  target = target.substr(0, target.find('?'));
  if (target.empty()) return "/";
  return std::string(target);
}

// The parts are views into the caller's string, which must outlive them. Empty pieces are kept:
// "/api/v1/" gives "api", "v1" and "", so a trailing slash makes a different path. Splitting comes
// before percent-decoding, so an escaped slash stays inside its segment.
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (true) {
    auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// Literal segments are compared with the raw text, escapes not decoded. A "{name}" segment takes
// any text but the empty one.
bool segments_match(const Route& route, const std::vector<std::string_view>& parts) {
  if (route.segments.size() != parts.size()) return false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& seg = route.segments[i];
    if (seg.starts_with('{')) {
      if (parts[i].empty()) return false;
    } else if (seg != parts[i]) {
      return false;
    }
  }
  return true;
}

void write_response(HttpResponse& res, ApiResponse answer) {
  res.status = answer.status;
  res.body = std::move(answer.body);
  if (!answer.content_type.empty()) res.headers.emplace_back("Content-Type", std::move(answer.content_type));
}

// An origin outside the list is not refused here; its answer just lacks the allow header. Vary is
// added in either case, so that a cache does not reuse one origin's answer for another.
void apply_cors(const HttpRequest& req, HttpResponse& res) {
  if (const std::string* origin = find_header(req.headers, "Origin")) {
    for (auto allowed : kAllowedOrigins) {
      if (*origin == allowed) {
        res.headers.emplace_back("Access-Control-Allow-Origin", *origin);
        break;
      }
    }
  }
  res.headers.emplace_back("Vary", "origin, access-control-request-method, access-control-request-headers");
}

// The route that serves the request's method on these path parts; none, with
// `path_known` telling 405 from 404.
const Route* find_route(const std::vector<Route>& routes, const std::vector<std::string_view>& parts,
                        const HttpRequest& req, bool& path_known) {
  // HEAD is looked up as GET, since the table holds no HEAD routes.
  const std::string method = req.method == "HEAD" ? std::string("GET") : req.method;
  path_known = false;
  // The first match in table order wins. A path match with the wrong method does not end the
  // search, because a later route may serve the same path with another method.
  for (const auto& route : routes) {
    if (!segments_match(route, parts)) continue;
    path_known = true;
    if (route.method == method) return &route;
  }
  return nullptr;
}

// The access check comes first, so a refused caller does not learn from a 404 or 405 which paths
// exist.
ApiResponse route_request(const LocalApiState& state, const std::vector<Route>& routes, const HttpRequest& req) {
  const std::string path = raw_path(req);
  if (auto refusal = local_api_auth_check(state.api_token_digest, path, req.headers)) return *refusal;
  // A body that is too large passes this point and is left to the handler; http_batch_stock_post
  // answers it with 413.
  if (auto body = req.body(); !body && !body.error().too_large) {
    // A body whose framing broke (a bad chunk) is never served, whatever the route.
    return text_response(400, "Failed to buffer the request body: " + body.error().reason);
  }
  const auto parts = split_path(path);
  bool path_known = false;
  if (const Route* found = find_route(routes, parts, req, path_known)) {
    const Route& route = *found;
    RouteRequest request{req, {}};
    // `parts` and `route.segments` have equal length after a match, so one index serves both.
    // Parameters are stored in path order, and handlers read them by position.
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!route.segments[i].starts_with('{')) continue;
      auto decoded = decode_segment(parts[i]);
      if (!decoded) return text_response(400, "Invalid URL: Cannot parse `" + std::string(parts[i]) + "` to a `String`");
      request.params.push_back(std::move(*decoded));
    }
    return route.handler(state, request);
  }
  return empty_response(path_known ? 405 : 404);
}

HttpResponse with_cors(const HttpRequest& req, ApiResponse answer) {
  HttpResponse res;
  apply_cors(req, res);
  write_response(res, std::move(answer));
  return res;
}

}  // namespace

std::vector<std::string> collect_cors_origins() { return {std::begin(kAllowedOrigins), std::end(kAllowedOrigins)}; }

ApiResponse http_health(const LocalApiState&, const RouteRequest&) {
  static const std::string body = json::ObjectBuilder()
                                      .set("port", 4040)
                                      .set("service", "Pelvaro Local Inventory & Accounts HTTP API")
                                      .set("status", "ONLINE")
                                      .set("version", "1.0.4")
                                      .to_json();
  return json_response(200, body);
}

HttpResponse handle_local_api_request(const LocalApiState& state, const std::vector<Route>& routes,
                                      const HttpRequest& req) {
  // A preflight request carries no token, so it is answered for any path before the access check.
  if (req.method == "OPTIONS") {
    HttpResponse res;
    apply_cors(req, res);
    res.status = 200;
    res.headers.emplace_back("Access-Control-Allow-Methods", "GET,POST,OPTIONS");
    res.headers.emplace_back("Access-Control-Allow-Headers",
                             "content-type,authorization,x-local-token,x-pelvaro-token");
    return res;
  }
  // A connection is waited for from the request's arrival, not from when a
  // worker took it.
  const RequestArrival arrival(req.arrived);
  return with_cors(req, route_request(state, routes, req));
}

HttpAdmission admit_local_api_request(const LocalApiState& state, const std::vector<Route>& routes,
                                      const HttpRequest& header) {
  using Lane = HttpAdmission::Lane;
  // What needs no token takes no body either: refused before a byte of it is read.
  auto no_body = [&]() -> HttpAdmission {
    const bool refused = announces_body(header.headers);
    return {refused ? Lane::Refused : Lane::Inline,
            refused ? with_cors(header, error_response(400, "Bad Request", "Bu istek gövde almaz.")) : HttpResponse{},
            true};
  };
  if (header.method == "OPTIONS") return no_body();
  const std::string path = raw_path(header);
  if (auto refusal = local_api_auth_check(state.api_token_digest, path, header.headers)) {
    return {Lane::Refused, with_cors(header, std::move(*refusal)), true};
  }
  if (is_token_free_path(path)) return no_body();
  bool path_known = false;
  // The split parts are a temporary, but the returned pointer goes into `routes` and stays valid
  // as long as that vector is unchanged.
  const Route* route = find_route(routes, split_path(path), header, path_known);
  // 404, 405 and the routes that read no database never queue behind those that do.
  if (route == nullptr || !route->reads_database) return {Lane::Inline, {}};
  return {Lane::Queued, {}};
}

}  // namespace pelvaro::http_api
