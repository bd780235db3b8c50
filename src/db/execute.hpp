#pragma once
// Runs one write statement with its values bound in order (?1, ?2, …) from the
// connection's statement cache.
#include <string_view>

#include "db/connection.hpp"
#include "db/try.hpp"

namespace pelvaro::db {

template <class... Args>
[[nodiscard]] DbResult<void> execute(Connection& c, std::string_view sql, const Args&... args) {
  auto stmt = TRY(c.prepare_cached(sql));
  TRY_VOID(stmt.bind_all(args...));
  return stmt.run();
}

// The same, answering how many rows the statement changed.
template <class... Args>
[[nodiscard]] DbResult<std::int64_t> execute_changes(Connection& c, std::string_view sql, const Args&... args) {
  TRY_VOID(execute(c, sql, args...));
  return c.changes();
}

}  // namespace pelvaro::catalog
