#pragma once
// Runs one write statement with its values bound in order (?1, ?2, …) from the
// connection's statement cache.
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::db {

template <class... Args>
DbResult<void> execute(Connection& c, std::string_view sql, const Args&... args) {
  auto stmt = c.prepare_cached(sql);
  if (!stmt) return std::unexpected(std::move(stmt).error());
  if (auto b = stmt->bind_all(args...); !b) return b;
  return stmt->run();
}

// The same, answering how many rows the statement changed.
template <class... Args>
DbResult<std::int64_t> execute_changes(Connection& c, std::string_view sql, const Args&... args) {
  if (auto r = execute(c, sql, args...); !r) return std::unexpected(std::move(r).error());
  return c.changes();
}

}  // namespace pelvaro::catalog
