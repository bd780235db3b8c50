/*
 * Turns SQL text into a single prepared statement and words the errors for text or parameters that
 * do not fit. Both prepare functions take the tail pointer left behind the first statement and
 * pass it to the same check; the cached one skips that check when no tail is set.
 */
#include "queries/runner.hpp"

#include <fmt/format.h>

namespace pelvaro::queries {

namespace {

// Whether only blanks and semicolons follow the first statement.
bool nothing_after(std::string_view sql, const char* tail) {
  // The end comes from the view's length, since a string_view need not be NUL-terminated. A null
  // tail skips the loop and counts as nothing left.
  const char* end = sql.data() + sql.size();
  for (const char* p = tail; p && p < end; ++p) {
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') return false;
  }
  return true;
}

}  // namespace

db::DbResult<db::Statement> prepare_one(db::Connection& conn, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(conn.raw(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  if (rc != SQLITE_OK) return std::unexpected(conn.last_error(rc));
  db::Statement stmt(raw, &conn);
  // SQLite reports SQLITE_OK with a null statement for empty text or a lone comment, so the result
  // code alone does not catch this.
  if (!raw) return std::unexpected(db::DbError::sqlite("boş SQL ifadesi"));
  if (!nothing_after(sql, tail)) return std::unexpected(db::DbError::sqlite("Multiple statements provided"));
  return stmt;
}

db::DbResult<db::Statement> prepare_one_cached(db::Connection& conn, std::string_view sql) {
  const char* tail = nullptr;
  auto stmt = conn.prepare_cached(sql, &tail);
  if (!stmt) return stmt;
  // A statement from the cache passed this check when it was first prepared.
  if (tail && !nothing_after(sql, tail)) {
    // Finalized so that rejected text is not kept as a cached statement, which would later pass
    // unchecked.
    stmt->finalize();
    return std::unexpected(db::DbError::sqlite("Multiple statements provided"));
  }
  return stmt;
}

db::DbError parameter_count_error(int given, int needed) {
  // For a statement needing 3, one value gives "Got 1, needed 3" and five give "Got 4, needed 3".
  // Call it only when the counts differ: equal counts would also give needed + 1.
  int got = given < needed ? given : needed + 1;
  return db::DbError::sqlite(fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", got, needed));
}

}  // namespace pelvaro::queries
