#include "core/status.hpp"

#include <sqlite3.h>

#include "db/open_failure.hpp"
#include "db/try.hpp"
#include "platform/clock.hpp"
#include "queries/status_queries.hpp"

namespace pelvaro::core {

SystemInfo system_info_now() {
#if defined(_WIN32)
  const char* os = "windows";
#else
  const char* os = "linux";
#endif
  return SystemInfo{"OK", "1.0.4", "Pelvaro POS Core Engine", os,
                    static_cast<std::uint64_t>(platform::unix_now())};
}

namespace {

// Why the writer cannot write the file now, in the words a refused write
// gets (explain_refused_write); nothing while it can. The file is named as
// the pool's connections have it.
db::DbResult<std::optional<std::string>> why_not_writable(const db::DbState& db) {
  auto conn = TRY(db.read());
  const char* file = sqlite3_db_filename(conn->raw(), "main");
  if (file == nullptr || *file == '\0') return std::nullopt;  // an in-memory database
  if (db::database_file_writable(file)) return std::nullopt;
  return db::explain_refused_write(file, db::DbError::sqlite("attempt to write a readonly database", SQLITE_READONLY))
      .display();
}

}  // namespace

db::DbResult<DbHealthReport> db_status(const db::DbState& db) {
  auto wal = TRY(queries::pooled_journal_mode_is_wal(db));
  auto ready = TRY(queries::pooled_count_system_meta_rows(db));
  // The catalog counts are informative only: a failure reports zeros.
  auto counts = queries::pooled_count_catalog_rows(db);
  auto [models, variants] = counts ? *counts : std::pair<std::int64_t, std::int64_t>{0, 0};
  // A file the program cannot write (its mode, a read-only mount) refuses
  // every sale: the core is up, but not ready to record.
  auto read_only = TRY(why_not_writable(db));
  return DbHealthReport{read_only ? "READ_ONLY" : "ONLINE",
                        wal,
                        static_cast<std::uint32_t>(db.pool->max_size()),
                        ready,
                        models,
                        variants,
                        std::move(read_only)};
}

}  // namespace pelvaro::core
