#include "core/status.hpp"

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

db::DbResult<DbHealthReport> db_status(const db::DbState& db) {
  auto wal = TRY(queries::pooled_journal_mode_is_wal(db));
  auto ready = TRY(queries::pooled_count_system_meta_rows(db));
  // The catalog counts are informative only: a failure reports zeros.
  auto counts = queries::pooled_count_catalog_rows(db);
  auto [models, variants] = counts ? *counts : std::pair<std::int64_t, std::int64_t>{0, 0};
  return DbHealthReport{"ONLINE", wal, static_cast<std::uint32_t>(db.pool->max_size()), ready, models, variants};
}

}  // namespace pelvaro::core
