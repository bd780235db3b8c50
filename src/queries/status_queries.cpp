/*
 * Answers small questions about the database's state through the runner's cached statements, so a
 * failed statement comes back as a DbError and not as a false or zero answer. The pooled reads
 * hold a leased connection only while their lambda runs. The owner and token reads use the
 * connection they are given and so also see what its open transaction has written.
 */
#include "queries/status_queries.hpp"

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

db::DbResult<bool> pooled_journal_mode_is_wal(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) -> db::DbResult<bool> {
    auto mode = TRY(query_row(c, "PRAGMA journal_mode;", [](const Row& r) { return r.text(0); }));
    // SQLite reports the mode in lower case, so "wal" is raised to "WAL" before the comparison.
    return platform::to_upper(mode) == "WAL";
  });
}

// Gives whether the table holds a row, not the count. A missing table is an error, not false.
db::DbResult<bool> pooled_count_system_meta_rows(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) -> db::DbResult<bool> {
    auto n = TRY(query_row(c, "SELECT COUNT(*) FROM _system_meta;", [](const Row& r) { return r.integer(0); }));
    return n > 0;
  });
}

db::DbResult<std::pair<std::int64_t, std::int64_t>> pooled_count_catalog_rows(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) -> db::DbResult<std::pair<std::int64_t, std::int64_t>> {
    auto count = [](const Row& r) { return r.integer(0); };
    // If either count fails, its error is returned and no half-filled pair.
    auto models = TRY(query_row(c, "SELECT COUNT(*) FROM product_templates;", count));
    auto variants = TRY(query_row(c, "SELECT COUNT(*) FROM product_variants;", count));
    return std::pair{models, variants};
  });
}

// Without an owner row the result is the "no rows" error, not an empty string; or_absent can turn
// that into none.
db::DbResult<std::string> tenant_owner_uid(db::Connection& conn) {
  return query_row(conn, "SELECT value FROM _system_meta WHERE key = 'owner_uid' LIMIT 1;",
                   [](const Row& r) { return r.text(0); });
}

// The statement has no ORDER BY, so callers must tell the rows apart by key, not by position. No
// match gives an empty list.
db::DbResult<std::vector<std::pair<std::string, std::string>>> local_api_token_rows(db::Connection& conn) {
  return query_list(
      conn, "SELECT key, value FROM _system_meta WHERE key IN ('local_api_token', 'local_api_token_format')",
      [](const Row& r) -> db::DbResult<std::pair<std::string, std::string>> {
        auto key = TRY(r.text(0));
        auto value = TRY(r.text(1));
        return std::pair{std::move(key), std::move(value)};
      });
}

}  // namespace pelvaro::queries
