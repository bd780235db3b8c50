#include "db/migrations.hpp"

#include <fmt/format.h>

#include "db/transaction.hpp"

namespace pelvaro::db {

DbResult<int> schema_version(Connection& conn) {
  auto stmt = conn.prepare("PRAGMA user_version");
  if (!stmt) return std::unexpected(std::move(stmt).error());
  auto row = stmt->step();
  if (!row) return std::unexpected(std::move(row).error());
  if (!*row) return std::unexpected(DbError::no_rows());
  return static_cast<int>(stmt->get_int64(0));
}

DbResult<void> run_migrations(Connection& conn, int target) {
  auto steps = migration_steps();
  if (target < 0 || target > static_cast<int>(steps.size())) {
    return std::unexpected(DbError::migration(fmt::format("geçersiz hedef şema sürümü {}", target)));
  }
  auto version = schema_version(conn);
  if (!version) return std::unexpected(DbError::migration(version.error().message));
  const int v = *version;
  if (v < 0) {
    return std::unexpected(DbError::migration(fmt::format("geçersiz şema sürümü {}", v)));
  }
  if (v > kSchemaVersion) {
    return std::unexpected(DbError::migration(fmt::format(
        "veritabanı şema sürümü {} bu sürümün bildiği {} sürümünden yeni; dosya değiştirilmedi", v, kSchemaVersion)));
  }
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
