#pragma once
#include "db/connection.hpp"

namespace pelvaro::db {

enum class Durability { Normal, Full };

// journal_mode WAL, synchronous, foreign_keys ON, cache_size -64000,
// temp_store MEMORY; stops at the first failing pragma. No busy_timeout: it
// would replace the connection's own lock wait (db/lock_wait.hpp), which
// `Connection::open` sets, with the same limit of 5000 ms.
[[nodiscard]] DbResult<void> apply_connection_pragmas(Connection& conn, Durability durability = Durability::Normal);

#if PELVARO_TEST_HOOKS
namespace test_hooks {
// Connections configured from now on never sync (synchronous OFF): the
// power-loss test's proof that it catches a writer that skips its syncs.
// Compiled into test builds only.
void skip_sync(bool skip);
// Connections configured from now on that would sync FULL sync NORMAL (in
// WAL mode: not at each commit): the power-loss test's proof that it catches
// a writer below FULL.
void lower_sync_to_normal(bool lower);
}  // namespace test_hooks
#endif

}  // namespace pelvaro::db
