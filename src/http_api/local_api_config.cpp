/*
 * Settles the two things the local API needs before it can listen: a port number and a server
 * token. Token settling tries sources in a fixed order, and the first that yields a token ends the
 * search. It reads the database through the API's reads but never writes there: a digest that
 * still has to be stored goes back to the caller, which runs the store job on a write connection.
 * The token file, by contrast, is written during settling, before that digest is stored.
 */
#include "http_api/local_api_config.hpp"

#include <cstdlib>

#include "http_api/access_checks.hpp"
#include "http_api/queries/api_pool.hpp"
#include "platform/data_dir.hpp"
#include "platform/log.hpp"
#include "platform/clock.hpp"
#include "platform/random_id.hpp"
#include "platform/digest.hpp"
#include "platform/number_text.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"
#include "db/try.hpp"
#include "queries/status_queries.hpp"

namespace pelvaro::http_api {

namespace {

struct StoredToken {
  std::optional<std::string> value;
  bool is_digest = false;
};

// Both rows in one read; every failure reads as nothing stored.
StoredToken read_stored_token(ApiReads& reads) {
  StoredToken out;
  auto rows = api_pooled(reads, [](db::Connection& c) { return queries::local_api_token_rows(c); });
  if (!rows) return out;
  for (auto& [key, value] : *rows) {
    if (key == "local_api_token") out.value = std::move(value);
    // The marker row decides, not the value's look: a generated token is itself 64 lower-case hex
    // digits, just like a digest. Without the marker the value is taken as a plain token.
    if (key == "local_api_token_format") out.is_digest = value == "sha256";
  }
  return out;
}

// Accepts just the form hex_lower gives a SHA-256: 32 bytes as 64 digits, no capitals.
bool is_hex_digest(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A failed write is logged and no more, so the settled token still serves this run. The newline
// added here is trimmed off again by token_matching before it hashes.
void write_token_file(const std::optional<std::filesystem::path>& file, const std::string& token) {
  if (!file) return;
  if (auto ec = platform::write_private_file(*file, token + "\n")) {
    platform::logger("pelvaro_pos::http_api")
        ->warn("Yerel API anahtar dosyası yazılamadı ({}): {}", file->string(), ec.message());
  }
}

// The token in `file` when its digest is `digest`.
std::optional<std::string> token_matching(const std::filesystem::path& file, const std::string& digest) {
  auto text = platform::read_small_file(file, 4096);
  if (!text) return std::nullopt;
  std::string token = platform::trim(*text);
  if (token.empty() || !tokens_match(platform::hex_lower(platform::sha256(token)), digest)) return std::nullopt;
  return token;
}

}  // namespace

std::uint16_t parse_http_port(std::optional<std::string_view> text) {
  if (!text) return kDefaultHttpPort;
  // "70000" is out of range and gives the default, while "0" is kept and lets the server's bind
  // pick a free port.
  const auto port = platform::read_decimal(*text, 0, 65535);
  return port ? static_cast<std::uint16_t>(*port) : kDefaultHttpPort;
}

std::uint16_t http_port_from_environment() {
  const char* raw = std::getenv("PELVARO_HTTP_PORT");
  if (raw == nullptr || !platform::is_valid_utf8(raw)) return kDefaultHttpPort;
  return parse_http_port(std::string_view(raw));
}

std::string generate_local_api_token() {
  std::string out;
  out.reserve(64);
  // A UUID's text has 36 characters, 4 of them hyphens, so each round adds 32 digits and two make
  // 64.
  for (int i = 0; i < 2; ++i) {
    for (char c : platform::uuid_v4()) {
      if (c != '-') out += c;
    }
  }
  return out;
}

db::DbResult<void> store_local_api_token_job(db::Connection& conn, const std::string& digest_hex) {
  // One statement writes both rows, so a digest is not left without its marker; read back that
  // way, it would be hashed again as a plain token.
  auto stmt = TRY(queries::prepare_one(conn,
                                   "INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES "
                                   "('local_api_token', ?1, ?2), ('local_api_token_format', 'sha256', ?2)"));
  TRY_VOID(queries::bind_values(stmt, digest_hex, platform::unix_now()));
  return stmt.run();
}

std::filesystem::path token_file_path(const std::filesystem::path& token_dir, const std::string& database_path) {
  // Only the last path component counts: "/data/shop.db" gives "shop.db.local_api_token" in
  // token_dir.
  return token_dir / (std::filesystem::path(database_path).filename().string() + ".local_api_token");
}

SettledToken settle_local_api_token(ApiReads& reads, const std::optional<std::filesystem::path>& token_dir,
                                    const std::string& database_path) {
  if (auto env = environment_api_token()) return {std::move(*env), std::nullopt};
  std::optional<std::filesystem::path> token_file;
  if (token_dir && !database_path.empty()) token_file = token_file_path(*token_dir, database_path);
  const StoredToken stored = read_stored_token(reads);
  if (stored.value && stored.is_digest) {
    const std::string digest = platform::trim(*stored.value);
    if (is_hex_digest(digest) && token_file) {
      if (auto token = token_matching(*token_file, digest)) return {std::move(*token), std::nullopt};
      // The folder's shared file of older versions, when it holds this
      // database's token: from now on in the database's own file.
      if (auto token = token_matching(*token_dir / kLegacyTokenFileName, digest)) {
        write_token_file(token_file, *token);
        return {std::move(*token), std::nullopt};
      }
    }
  } else if (stored.value) {
    // A plain token from an older version: keep it, but hash it in place.
    std::string legacy = platform::trim(*stored.value);
    if (!legacy.empty()) {
      write_token_file(token_file, legacy);
      std::string digest = platform::hex_lower(platform::sha256(legacy));
      return {std::move(legacy), std::move(digest)};
    }
  }
  // Reached when nothing usable is stored or no file holds the digest's token, which cannot be
  // recovered from the digest. Storing the new digest replaces the old one.
  std::string token = generate_local_api_token();
  write_token_file(token_file, token);
  std::string digest = platform::hex_lower(platform::sha256(token));
  return {std::move(token), std::move(digest)};
}

}  // namespace pelvaro::http_api
