#pragma once
// Start-up settings of the local API: the port and the server token.
//
// The token is a secret: _system_meta keeps only its SHA-256 digest (row
// "local_api_token", marked by the row "local_api_token_format" = "sha256"),
// and the token itself lives in the owner-only file "{database file
// name}.local_api_token" beside the database, where local programs read it, so
// databases in one folder keep tokens of their own. The shared file
// "local_api_token" of older versions is taken over once when its token's
// digest is this database's. A plain value stored by an older version is
// hashed in place and written to the file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/db_state.hpp"
#include "http_api/queries/api_pool.hpp"

namespace pelvaro::http_api {

inline constexpr std::uint16_t kDefaultHttpPort = 4040;
// The file name older versions used for every database of a folder.
inline constexpr std::string_view kLegacyTokenFileName = "local_api_token";

// "{database file name}.local_api_token" in the database's folder.
std::filesystem::path token_file_path(const std::filesystem::path& token_dir, const std::string& database_path);

// An optional "+", then decimal digits only, at most 65535; anything else
// (blank, white space, a sign "-", other characters, overflow) gives 4040.
std::uint16_t parse_http_port(std::optional<std::string_view> text);
// PELVARO_HTTP_PORT read through parse_http_port.
std::uint16_t http_port_from_environment();

// 64 lower-case hex digits: two random version-4 UUIDs without hyphens.
std::string generate_local_api_token();

// The writer job that stores a token's digest (64 hex digits) and its marker.
[[nodiscard]] db::DbResult<void> store_local_api_token_job(db::Connection& conn, const std::string& digest_hex);

struct SettledToken {
  std::string token;
  // The digest to store through the writer (a new or a legacy plain token).
  std::optional<std::string> digest_to_store;
};

// The environment token (never stored); else the token file's token while its
// digest matches the stored one; else a legacy plain stored value, now to be
// hashed; else a new token. A new or legacy token is written to the
// database's token file in token_dir (none: no file, as for a database in
// memory).
SettledToken settle_local_api_token(ApiReads& reads, const std::optional<std::filesystem::path>& token_dir,
                                    const std::string& database_path);

}  // namespace pelvaro::http_api
