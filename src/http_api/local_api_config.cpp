#include "http_api/local_api_config.hpp"

#include <cstdlib>

#include "http_api/access_checks.hpp"
#include "http_api/queries/api_pool.hpp"
#include "platform/data_dir.hpp"
#include "platform/log.hpp"
#include "platform/clock.hpp"
#include "platform/random_id.hpp"
#include "platform/digest.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"
#include "db/try.hpp"

namespace pelvaro::http_api {

namespace {

struct StoredToken {
  std::optional<std::string> value;
  bool is_digest = false;
};

// Both rows in one read; every failure reads as nothing stored.
StoredToken read_stored_token(const db::DbState& db) {
  StoredToken out;
  auto rows = api_pooled(db, [](db::Connection& c) {
    return queries::query_list(
        c, "SELECT key, value FROM _system_meta WHERE key IN ('local_api_token', 'local_api_token_format')",
        [](const queries::Row& r) -> db::DbResult<std::pair<std::string, std::string>> {
          auto key = TRY(r.text(0));
          auto value = TRY(r.text(1));
          return std::pair{std::move(key), std::move(value)};
        });
  });
  if (!rows) return out;
  for (auto& [key, value] : *rows) {
    if (key == "local_api_token") out.value = std::move(value);
    if (key == "local_api_token_format") out.is_digest = value == "sha256";
  }
  return out;
}

bool is_hex_digest(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void write_token_file(const std::optional<std::filesystem::path>& dir, const std::string& token) {
  if (!dir) return;
  if (auto ec = platform::write_private_file(*dir / kTokenFileName, token + "\n")) {
    platform::logger("pelvaro_pos::http_api")
        ->warn("Yerel API anahtar dosyası yazılamadı ({}): {}", (*dir / kTokenFileName).string(), ec.message());
  }
}

}  // namespace

std::uint16_t parse_http_port(std::optional<std::string_view> text) {
  if (!text) return kDefaultHttpPort;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return kDefaultHttpPort;
  std::uint32_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return kDefaultHttpPort;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return kDefaultHttpPort;
  }
  return static_cast<std::uint16_t>(value);
}

std::uint16_t http_port_from_environment() {
  const char* raw = std::getenv("PELVARO_HTTP_PORT");
  if (raw == nullptr || !platform::is_valid_utf8(raw)) return kDefaultHttpPort;
  return parse_http_port(std::string_view(raw));
}

std::string generate_local_api_token() {
  std::string out;
  out.reserve(64);
  for (int i = 0; i < 2; ++i) {
    for (char c : platform::uuid_v4()) {
      if (c != '-') out += c;
    }
  }
  return out;
}

db::DbResult<void> store_local_api_token_job(db::Connection& conn, const std::string& digest_hex) {
  auto stmt = TRY(queries::prepare_one(conn,
                                   "INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES "
                                   "('local_api_token', ?1, ?2), ('local_api_token_format', 'sha256', ?2)"));
  TRY_VOID(queries::bind_values(stmt, digest_hex, platform::unix_now()));
  return stmt.run();
}

SettledToken settle_local_api_token(const db::DbState& db, const std::optional<std::filesystem::path>& token_dir) {
  if (auto env = environment_api_token()) return {std::move(*env), std::nullopt};
  const StoredToken stored = read_stored_token(db);
  if (stored.value && stored.is_digest) {
    const std::string digest = platform::trim(*stored.value);
    if (is_hex_digest(digest) && token_dir) {
      if (auto file = platform::read_small_file(*token_dir / kTokenFileName, 4096)) {
        std::string token = platform::trim(*file);
        if (!token.empty() && tokens_match(platform::hex_lower(platform::sha256(token)), digest)) return {std::move(token), std::nullopt};
      }
    }
  } else if (stored.value) {
    // A plain token from an older version: keep it, but hash it in place.
    std::string legacy = platform::trim(*stored.value);
    if (!legacy.empty()) {
      write_token_file(token_dir, legacy);
      std::string digest = platform::hex_lower(platform::sha256(legacy));
      return {std::move(legacy), std::move(digest)};
    }
  }
  std::string token = generate_local_api_token();
  write_token_file(token_dir, token);
  std::string digest = platform::hex_lower(platform::sha256(token));
  return {std::move(token), std::move(digest)};
}

}  // namespace pelvaro::http_api
