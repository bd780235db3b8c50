#pragma once
#include "db/connection.hpp"

namespace pelvaro::db {

enum class Durability { Normal, Full };

// journal_mode WAL, synchronous, busy_timeout 5000, foreign_keys ON,
// cache_size -64000, temp_store MEMORY; stops at the first failing pragma.
[[nodiscard]] DbResult<void> apply_connection_pragmas(Connection& conn, Durability durability = Durability::Normal);

}  // namespace pelvaro::db
