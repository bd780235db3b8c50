/*
 * Puts a connection into restricted reading and back. enter() records both settings, takes the
 * search-key trigger away and then changes the settings; the destructor undoes this. The scope
 * holds a bare pointer, so the Connection object must outlive it.
 */
#include "db/untrusted_schema.hpp"

#include <utility>

#include "db/path_indexes.hpp"
#include "db/try.hpp"

namespace pelvaro::db {
namespace {

// Sets `option` to `value` (or only reads it with -1); the answer is the
// setting after the call.
[[nodiscard]] DbResult<int> set_config(Connection& conn, int option, int value) {
  int now = -1;
  const int rc = sqlite3_db_config(conn.raw(), option, value, &now);
  if (rc != SQLITE_OK) return std::unexpected(conn.last_error(rc));
  return now;
}

}  // namespace

DbResult<UntrustedSchemaScope> UntrustedSchemaScope::enter(Connection& conn) {
  auto trusted = set_config(conn, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1);
  if (!trusted) return std::unexpected(std::move(trusted).error());
  auto defensive = set_config(conn, SQLITE_DBCONFIG_DEFENSIVE, -1);
  if (!defensive) return std::unexpected(std::move(defensive).error());
  // Built before the first change, so a failed step below returns through the destructor, which
  // puts the recorded settings back.
  UntrustedSchemaScope scope(&conn, *trusted, *defensive);
  scope.made_search_keys_ = TRY(stop_making_search_keys(conn));
  auto off = set_config(conn, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
  if (!off) return std::unexpected(std::move(off).error());
  auto on = set_config(conn, SQLITE_DBCONFIG_DEFENSIVE, 1);
  if (!on) return std::unexpected(std::move(on).error());
  // SQLITE_OK alone does not prove the switch, so the reported values are compared too.
  if (*off != 0 || *on != 1) return std::unexpected(DbError::sqlite("güvenli okuma ayarları uygulanamadı"));
  return scope;
}

// The moved-from scope keeps a null pointer, so only the new one restores the settings.
UntrustedSchemaScope::UntrustedSchemaScope(UntrustedSchemaScope&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      trusted_schema_(other.trusted_schema_),
      defensive_(other.defensive_),
      made_search_keys_(other.made_search_keys_) {}

UntrustedSchemaScope::~UntrustedSchemaScope() {
  if (!conn_ || !conn_->raw()) return;
  (void)set_config(*conn_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, trusted_schema_);
  (void)set_config(*conn_, SQLITE_DBCONFIG_DEFENSIVE, defensive_);
  // Skipped unless stop_making_search_keys() answered true in enter().
  if (made_search_keys_) (void)make_search_keys_on_write(*conn_);
}

}  // namespace pelvaro::db
