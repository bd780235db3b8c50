#include "http_api/local_api_config.hpp"

#include <cstdlib>

#include "http_api/access_checks.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"
#include "queries/status_queries.hpp"

namespace pelvaro::http_api {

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

db::DbResult<void> store_local_api_token_job(db::Connection& conn, const std::string& token) {
  auto stmt = queries::prepare_one(
      conn, "INSERT OR REPLACE INTO _system_meta (key, value, updated_at) VALUES ('local_api_token', ?1, ?2)");
  if (!stmt) return std::unexpected(std::move(stmt).error());
  if (auto b = queries::bind_values(*stmt, token, platform::unix_now()); !b) return std::unexpected(std::move(b).error());
  return stmt->run();
}

SettledToken settle_local_api_token(const db::DbState& db) {
  if (auto env = environment_api_token()) return {std::move(*env), false};
  auto stored = queries::pooled_local_api_token(db);
  if (stored && *stored) {
    std::string trimmed = platform::trim(**stored);
    if (!trimmed.empty()) return {std::move(trimmed), false};
  }
  return {generate_local_api_token(), true};
}

}  // namespace pelvaro::http_api
