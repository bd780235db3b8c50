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

// Whether the writer can write the file now, named as the pool's
// connections have it.
db::DbResult<bool> database_writable(const db::DbState& db) {
  auto conn = TRY(db.read());
  const char* file = sqlite3_db_filename(conn->raw(), "main");
  if (file == nullptr || *file == '\0') return true;  // an in-memory database
  return db::database_file_writable(file);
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
  const bool read_only = !TRY(database_writable(db));
  return DbHealthReport{read_only ? "READ_ONLY" : "ONLINE", wal, static_cast<std::uint32_t>(db.pool->max_size()), ready, models, variants};
}

}  // namespace pelvaro::core
