#pragma once
// Running the sale's fixed write statements on the writer's connection.
// Statements come from the connection's cache: a sale runs the same dozen
// texts every time, and re-preparing them would cost more than stepping.
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::sales {

// Binds every value in order and steps the statement to its end.
template <class... Args>
db::DbResult<void> run_statement(db::Connection& conn, std::string_view sql, const Args&... args) {
  auto stmt = conn.prepare_cached(sql);
  if (!stmt) return std::unexpected(std::move(stmt).error());
  if (auto r = stmt->bind_all(args...); !r) return r;
  return stmt->run();
}

// After a failure that the sale absorbs, SQLite may still have ended the
// whole transaction (a full disk, an I/O error, a trigger's RAISE(ROLLBACK)).
// Going on would then write stray rows outside any transaction: the sale
// fails with the absorbed error instead.
inline db::DbResult<void> still_in_transaction(const db::Connection& conn, const db::DbError& absorbed) {
  if (conn.in_transaction()) return {};
  return std::unexpected(absorbed);
}

}  // namespace pelvaro::sales
