#pragma once
// Start-up settings of the local API: the port and the server token.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/db_state.hpp"

namespace pelvaro::http_api {

inline constexpr std::uint16_t kDefaultHttpPort = 4040;

// An optional "+", then decimal digits only, at most 65535; anything else
// (blank, white space, a sign "-", other characters, overflow) gives 4040.
std::uint16_t parse_http_port(std::optional<std::string_view> text);
// PELVARO_HTTP_PORT read through parse_http_port.
std::uint16_t http_port_from_environment();

// 64 lower-case hex digits: two random version-4 UUIDs without hyphens.
std::string generate_local_api_token();

// The writer job that stores a generated token in _system_meta.
db::DbResult<void> store_local_api_token_job(db::Connection& conn, const std::string& token);

struct SettledToken {
  std::string token;
  bool generated = false;  // true: not stored yet, the caller persists it
};

// The environment token, else the stored one (trimmed), else a new one.
SettledToken settle_local_api_token(const db::DbState& db);

}  // namespace pelvaro::http_api
