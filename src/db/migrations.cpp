#include "db/migrations.hpp"

#include <fmt/format.h>

#include <optional>

#include "db/transaction.hpp"
#include "db/try.hpp"

namespace pelvaro::db {

DbResult<int> schema_version(Connection& conn) {
  auto stmt = TRY(conn.prepare("PRAGMA user_version"));
  auto row = TRY(stmt.step());
  if (!row) return std::unexpected(DbError::no_rows());
  return static_cast<int>(stmt.get_int64(0));
}

namespace {

// The refusal of a version this program cannot migrate, if it is one.
std::optional<DbError> version_refusal(int v) {
  if (v < 0) return DbError::migration(fmt::format("geçersiz şema sürümü {}", v));
  if (v > kSchemaVersion) {
    return DbError::migration(fmt::format(
        "veritabanı şema sürümü {} bu sürümün bildiği {} sürümünden yeni; dosya değiştirilmedi", v, kSchemaVersion));
  }
  return std::nullopt;
}

}  // namespace

DbResult<void> check_schema_version_known(Connection& conn) {
  // A file that cannot be read at all keeps its SQLite error.
  auto version = TRY(schema_version(conn));
  if (auto refused = version_refusal(version)) return std::unexpected(std::move(*refused));
  return {};
}

DbResult<void> run_migrations(Connection& conn, int target) {
  auto steps = migration_steps();
  if (target < 0 || target > static_cast<int>(steps.size())) {
    return std::unexpected(DbError::migration(fmt::format("geçersiz hedef şema sürümü {}", target)));
  }
  auto version = schema_version(conn);
  if (!version) return std::unexpected(DbError::migration(version.error().message));
  const int v = *version;
  if (auto refused = version_refusal(v)) return std::unexpected(std::move(*refused));
  if (v >= target) return {};

  auto tx = Transaction::begin(conn);
  if (!tx) return std::unexpected(DbError::migration(tx.error().message));
  for (int k = v; k < target; ++k) {
    const MigrationStep& step = steps[static_cast<std::size_t>(k)];
    if (auto r = conn.exec(step.sql); !r) {
      return std::unexpected(
          DbError::migration(fmt::format("{} adımı başarısız: {}", step.name, r.error().message)));
    }
  }
  if (auto r = conn.exec(fmt::format("PRAGMA user_version = {}", target)); !r) {
    return std::unexpected(DbError::migration(r.error().message));
  }
  if (auto r = tx->commit(); !r) return std::unexpected(DbError::migration(r.error().message));
  return {};
}

}  // namespace pelvaro::db
