#include "db/pragmas.hpp"
#include "db/try.hpp"

#include <atomic>

namespace pelvaro::db {

#if PELVARO_TEST_HOOKS
namespace {
// Atomic, since a test may set the flags while another thread, such as a pool's maintenance
// thread, is configuring a connection.
std::atomic<bool> g_skip_sync{false};
std::atomic<bool> g_normal_sync{false};
}  // namespace

namespace test_hooks {
void skip_sync(bool skip) { g_skip_sync = skip; }
void lower_sync_to_normal(bool lower) { g_normal_sync = lower; }
}  // namespace test_hooks
#endif

// Must run outside a transaction: SQLite ignores foreign_keys inside one and refuses to change the
// sync level there. WAL mode is stored in the database file, but the other four settings last only
// as long as the connection, so every new connection needs this call.
DbResult<void> apply_connection_pragmas(Connection& conn, Durability durability) {
  // In WAL mode FULL syncs the log at each commit, while NORMAL leaves that to checkpoints: a
  // power loss may then cost the latest commits but does not corrupt the file.
  const char* synchronous = durability == Durability::Full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL";
#if PELVARO_TEST_HOOKS
  if (g_normal_sync) synchronous = "PRAGMA synchronous = NORMAL";
  // Tested last, so OFF wins when both flags are set.
  if (g_skip_sync) synchronous = "PRAGMA synchronous = OFF";
#endif
  const char* pragmas[] = {
      "PRAGMA journal_mode = WAL",
      synchronous,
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
