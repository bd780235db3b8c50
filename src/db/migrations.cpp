#include "db/migrations.hpp"

#include <fmt/format.h>

#include <cstdint>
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

DbResult<std::int64_t> int_of(Connection& conn, const char* sql) {
  auto stmt = TRY(conn.prepare(sql));
  auto row = TRY(stmt.step());
  if (!row) return std::unexpected(DbError::no_rows());
  return stmt.get_int64(0);
}

// Foreign keys off for a run that rebuilds a table another one refers to
// (dropping the old table would otherwise delete or refuse the rows that
// refer to it), and back as they were when the run ends, whatever its end.
// The setting cannot change inside a transaction, so it wraps the run's.
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(Connection& conn) : conn_(conn) {}
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;
  ~ForeignKeysOff() {
    if (restore_) (void)conn_.exec("PRAGMA foreign_keys = ON");
  }
  DbResult<void> engage() {
    restore_ = TRY(int_of(conn_, "PRAGMA foreign_keys")) != 0;
    return conn_.exec("PRAGMA foreign_keys = OFF");
  }

 private:
  Connection& conn_;
  bool restore_ = false;
};

constexpr const char* kForeignKeyFaults = "SELECT count(*) FROM pragma_foreign_key_check";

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

  bool rebuilds = false;
  for (int k = v; k < target; ++k) rebuilds = rebuilds || steps[static_cast<std::size_t>(k)].rebuilds_tables;
  ForeignKeysOff keys_off(conn);
  if (rebuilds) {
    if (auto r = keys_off.engage(); !r) return std::unexpected(DbError::migration(r.error().message));
  }

  auto tx = Transaction::begin(conn);
  if (!tx) return std::unexpected(DbError::migration(tx.error().message));
  // A rebuild must not leave a reference without its row; faults the file
  // already had before the run are not the rebuild's and do not stop it.
  std::int64_t faults_before = 0;
  if (rebuilds) {
    auto faults = int_of(conn, kForeignKeyFaults);
    if (!faults) return std::unexpected(DbError::migration(faults.error().message));
    faults_before = *faults;
  }
  for (int k = v; k < target; ++k) {
    const MigrationStep& step = steps[static_cast<std::size_t>(k)];
    if (auto r = conn.exec(step.sql); !r) {
      return std::unexpected(
          DbError::migration(fmt::format("{} adımı başarısız: {}", step.name, r.error().message)));
    }
  }
  if (rebuilds) {
    auto faults = int_of(conn, kForeignKeyFaults);
    if (!faults) return std::unexpected(DbError::migration(faults.error().message));
    if (*faults > faults_before) {
      return std::unexpected(DbError::migration(fmt::format(
          "tablo yeniden kurulurken {} yabancı anahtar bağı koptu; dosya değiştirilmedi", *faults - faults_before)));
    }
  }
  if (auto r = conn.exec(fmt::format("PRAGMA user_version = {}", target)); !r) {
    return std::unexpected(DbError::migration(r.error().message));
  }
  if (auto r = tx->commit(); !r) return std::unexpected(DbError::migration(r.error().message));
  return {};
}

}  // namespace pelvaro::db
