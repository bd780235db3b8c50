#include "db/pragmas.hpp"
#include "db/try.hpp"

namespace pelvaro::db {

DbResult<void> apply_connection_pragmas(Connection& conn, Durability durability) {
  const char* pragmas[] = {
      "PRAGMA journal_mode = WAL",
      durability == Durability::Full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL",
      "PRAGMA busy_timeout = 5000",
      "PRAGMA foreign_keys = ON",
      "PRAGMA cache_size = -64000",
      "PRAGMA temp_store = MEMORY",
  };
  for (const char* sql : pragmas) {
    auto stmt = TRY(conn.prepare(sql));
    TRY_VOID(stmt.run());
  }
  return {};
}

}  // namespace pelvaro::db
