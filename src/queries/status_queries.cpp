#include "queries/status_queries.hpp"

#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

db::DbResult<bool> pooled_journal_mode_is_wal(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) -> db::DbResult<bool> {
    auto mode = query_row(c, "PRAGMA journal_mode;", [](const Row& r) { return r.text(0); });
    if (!mode) return std::unexpected(mode.error());
    return platform::to_upper(*mode) == "WAL";
  });
}

db::DbResult<bool> pooled_count_system_meta_rows(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) -> db::DbResult<bool> {
    auto n = query_row(c, "SELECT COUNT(*) FROM _system_meta;", [](const Row& r) { return r.integer(0); });
    if (!n) return std::unexpected(n.error());
    return *n > 0;
  });
}

db::DbResult<std::pair<std::int64_t, std::int64_t>> pooled_count_catalog_rows(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) -> db::DbResult<std::pair<std::int64_t, std::int64_t>> {
    auto count = [](const Row& r) { return r.integer(0); };
    auto models = query_row(c, "SELECT COUNT(*) FROM product_templates;", count);
    if (!models) return std::unexpected(models.error());
    auto variants = query_row(c, "SELECT COUNT(*) FROM product_variants;", count);
    if (!variants) return std::unexpected(variants.error());
    return std::pair{*models, *variants};
  });
}

db::DbResult<std::string> tenant_owner_uid(db::Connection& conn) {
  return query_row(conn, "SELECT value FROM _system_meta WHERE key = 'owner_uid' LIMIT 1;",
                   [](const Row& r) { return r.text(0); });
}

}  // namespace pelvaro::queries
