#pragma once
// Running read statements: prepare (one statement only), bind every
// parameter, map rows. The first failure discards what was gathered.
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "queries/row.hpp"

namespace pelvaro::queries {

// Prepares exactly one statement; "Multiple statements provided" otherwise.
db::DbResult<db::Statement> prepare_one(db::Connection& conn, std::string_view sql);

template <class Mapper>
using MappedType = typename std::invoke_result_t<Mapper&, const Row&>::value_type;

// Steps once; no row is DbError "Query returned no rows".
template <class Mapper, class... Args>
auto query_row(db::Connection& conn, std::string_view sql, Mapper&& map, const Args&... args)
    -> db::DbResult<MappedType<Mapper>> {
  auto stmt = prepare_one(conn, sql);
  if (!stmt) return std::unexpected(std::move(stmt).error());
  if (auto b = stmt->bind_all(args...); !b) return std::unexpected(std::move(b).error());
  auto has = stmt->step();
  if (!has) return std::unexpected(std::move(has).error());
  if (!*has) return std::unexpected(db::DbError::no_rows());
  return map(Row(*stmt));
}

// Every row mapped in order; the first failing row fails the whole list.
template <class Mapper, class... Args>
auto query_list(db::Connection& conn, std::string_view sql, Mapper&& map, const Args&... args)
    -> db::DbResult<std::vector<MappedType<Mapper>>> {
  auto stmt = prepare_one(conn, sql);
  if (!stmt) return std::unexpected(std::move(stmt).error());
  if (auto b = stmt->bind_all(args...); !b) return std::unexpected(std::move(b).error());
  std::vector<MappedType<Mapper>> out;
  while (true) {
    auto has = stmt->step();
    if (!has) return std::unexpected(std::move(has).error());
    if (!*has) break;
    auto item = map(Row(*stmt));
    if (!item) return std::unexpected(std::move(item).error());
    out.push_back(std::move(*item));
  }
  return out;
}

// Leases a pool connection for the read and gives it back on every path.
template <class F>
auto pooled(const db::DbState& db, F&& read) -> std::invoke_result_t<F&, db::Connection&> {
  auto conn = db.read();
  if (!conn) return std::unexpected(std::move(conn).error());
  return read(conn->get());
}

}  // namespace pelvaro::queries
