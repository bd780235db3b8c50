#pragma once
// The two checks that keep the local API to programs on this machine that
// know the API token: the Host rule (against DNS rebinding from web pages)
// with the token check in the access middleware, and the handler-level check
// against the token set in the environment.
#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

#include "http_api/api_response.hpp"

namespace pelvaro::http_api {

// Every byte printable ASCII (0x20-0x7E) or a horizontal tab.
bool is_printable_header_value(std::string_view value);

// True when the Host header (if any) names the loopback host.
bool is_local_host_header(const httplib::Headers& headers);

// The token a request presents: "x-local-token", else "x-pelvaro-token",
// else an "authorization" value of the form "Bearer <token>"; empty if none.
std::string presented_token(const httplib::Headers& headers);

// Equal lengths first, then every byte compared without stopping early.
bool tokens_match(std::string_view presented, std::string_view expected);

// The middleware's verdict for a request that is not an OPTIONS request:
// nothing to go on, or the 403/401 refusal.
std::optional<ApiResponse> local_api_auth_check(std::string_view server_token, const std::string& path,
                                                const httplib::Headers& headers);

// First step of every data route: with PELVARO_LOCAL_API_TOKEN set, the
// request must carry it in "x-local-token".
std::optional<ApiResponse> check_local_api_access(const httplib::Headers& headers);

// The environment token, trimmed; none when unset, not UTF-8 or blank.
std::optional<std::string> environment_api_token();

ApiResponse unauthorized_response();
ApiResponse forbidden_host_response();

}  // namespace pelvaro::http_api
