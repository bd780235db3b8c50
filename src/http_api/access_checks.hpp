#pragma once
// The two checks that keep the local API to programs on this machine that
// know the API token: the Host rule (against DNS rebinding from web pages)
// with the token check in the access middleware, and the handler-level check
// against the token set in the environment.
#include <optional>
#include <string>
#include <string_view>

#include "http_api/api_response.hpp"
#include "http_api/http_server.hpp"
#include "platform/digest.hpp"

namespace pelvaro::http_api {

// Every byte printable ASCII (0x20-0x7E) or a horizontal tab.
bool is_printable_header_value(std::string_view value);

// True when the Host header (if any) names the loopback host.
bool is_local_host_header(const HttpHeaders& headers);

// The token a request presents: "x-local-token", else "x-pelvaro-token",
// else an "authorization" value of the form "Bearer <token>"; empty if none.
std::string presented_token(const HttpHeaders& headers);

// Two digests compared in time independent of where they differ.
bool digests_equal(const platform::Sha256& a, const platform::Sha256& b);

// Compares the SHA-256 digests of the two texts in constant time, so neither
// the length nor the place of a difference shows in the time taken.
bool tokens_match(std::string_view presented, std::string_view expected);

// The routes any local program may call without the token (the health
// check and its ping).
bool is_token_free_path(std::string_view path);

// The header announces a body: a chunked coding, or a length above zero.
bool announces_body(const HttpHeaders& headers);

// The middleware's verdict for a request that is not an OPTIONS request:
// nothing to go on, or the 403/401 refusal.
// `server_digest` is the SHA-256 digest of the server token.
std::optional<ApiResponse> local_api_auth_check(const platform::Sha256& server_digest, const std::string& path,
                                                const HttpHeaders& headers);

// First step of every data route: with PELVARO_LOCAL_API_TOKEN set, the
// request must carry it in "x-local-token".
std::optional<ApiResponse> check_local_api_access(const HttpHeaders& headers);

// The environment token, trimmed; none when unset, not UTF-8 or blank.
std::optional<std::string> environment_api_token();

ApiResponse unauthorized_response();
ApiResponse forbidden_host_response();

}  // namespace pelvaro::http_api
