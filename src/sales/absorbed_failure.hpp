#pragma once
// Failures that the sale absorbs and goes on after.
#include "db/connection.hpp"

namespace pelvaro::sales {

// After a failure that the sale absorbs, SQLite may still have ended the
// whole transaction (a full disk, an I/O error, a trigger's RAISE(ROLLBACK)).
// Going on would then write stray rows outside any transaction: the sale
// fails with the absorbed error instead.
[[nodiscard]] inline db::DbResult<void> still_in_transaction(const db::Connection& conn, const db::DbError& absorbed) {
  if (conn.in_transaction()) return {};
  return std::unexpected(absorbed);
}

}  // namespace pelvaro::sales
