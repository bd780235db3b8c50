#pragma once
// Running read statements: prepare (one statement only), bind every
// parameter, map rows. The strict runners fail on the first row that cannot
// be read and discard what was gathered; the lenient collector skips such
// rows instead.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "queries/row.hpp"
#include "db/try.hpp"

namespace pelvaro::queries {

// Prepares exactly one statement; "Multiple statements provided" otherwise.
[[nodiscard]] db::DbResult<db::Statement> prepare_one(db::Connection& conn, std::string_view sql);
// The same from the connection's statement cache (the runners below use it).
[[nodiscard]] db::DbResult<db::Statement> prepare_one_cached(db::Connection& conn, std::string_view sql);

// "Wrong number of parameters passed to query. Got {}, needed {}": with too
// few values "got" is their number, with too many it is the statement's
// count plus one (binding stops at the first value that has no place).
db::DbError parameter_count_error(int given, int needed);

// Checks the count, then binds every value in order to ?1, ?2, ...
template <class... Args>
[[nodiscard]] db::DbResult<void> bind_values(db::Statement& stmt, const Args&... args) {
  constexpr int given = static_cast<int>(sizeof...(Args));
  const int needed = stmt.parameter_count();
  if (given != needed) return std::unexpected(parameter_count_error(given, needed));
  int index = 0;
  db::DbResult<void> result{};
  ((result ? (result = stmt.bind(++index, args), 0) : 0), ...);
  return result;
}

template <class Mapper>
using MappedType = typename std::invoke_result_t<Mapper&, const Row&>::value_type;

// Binds, steps once and maps the first row of an already prepared statement;
// no row is DbError "Query returned no rows". Further rows are never stepped.
template <class Mapper, class... Args>
[[nodiscard]] auto row_of(db::Statement& stmt, Mapper&& map, const Args&... args) -> db::DbResult<MappedType<Mapper>> {
  TRY_VOID(bind_values(stmt, args...));
  auto has = TRY(stmt.step());
  if (!has) return std::unexpected(db::DbError::no_rows());
  return map(Row(stmt));
}

// Single-row read (also the runner of the single-row lookups inside write
// jobs); the statement goes back to the connection's cache, reset, on return.
template <class Mapper, class... Args>
[[nodiscard]] auto query_row(db::Connection& conn, std::string_view sql, Mapper&& map, const Args&... args)
    -> db::DbResult<MappedType<Mapper>> {
  auto stmt = TRY(prepare_one_cached(conn, sql));
  return row_of(stmt, map, args...);
}

// Every row mapped in order; the first failing row fails the whole list.
template <class Mapper, class... Args>
[[nodiscard]] auto query_list(db::Connection& conn, std::string_view sql, Mapper&& map, const Args&... args)
    -> db::DbResult<std::vector<MappedType<Mapper>>> {
  auto stmt = TRY(prepare_one_cached(conn, sql));
  TRY_VOID(bind_values(stmt, args...));
  std::vector<MappedType<Mapper>> out;
  while (true) {
    auto has = TRY(stmt.step());
    if (!has) break;
    auto item = TRY(map(Row(stmt)));
    out.push_back(std::move(item));
  }
  return out;
}

// Lenient collector: rows that fail to map are skipped. A failure of the
// statement itself (preparing, binding, stepping) still fails the read.
template <class Mapper, class... Args>
[[nodiscard]] auto query_collect(db::Connection& conn, std::string_view sql, Mapper&& map, const Args&... args)
    -> db::DbResult<std::vector<MappedType<Mapper>>> {
  auto stmt = TRY(prepare_one_cached(conn, sql));
  TRY_VOID(bind_values(stmt, args...));
  std::vector<MappedType<Mapper>> out;
  while (true) {
    auto has = TRY(stmt.step());
    if (!has) break;
    auto item = map(Row(stmt));
    if (item) out.push_back(std::move(*item));
  }
  return out;
}

// Outcome of a lookup whose missing row stands for a default: "no row" gives
// the fallback, every other failure (a real SQLite error, an unreadable
// column) is passed on so that a write job never acts on a guess.
template <class T, class U>
[[nodiscard]] db::DbResult<T> or_default(db::DbResult<T> result, U&& fallback) {
  if (!result && result.error().is_no_rows()) return T(std::forward<U>(fallback));
  return result;
}

// Outcome of a lookup whose missing row means "no such row": none for
// "no row", other failures passed on.
template <class T>
[[nodiscard]] db::DbResult<std::optional<T>> or_absent(db::DbResult<T> result) {
  if (result) return std::optional<T>(std::move(*result));
  if (result.error().is_no_rows()) return std::optional<T>{};
  return std::unexpected(std::move(result).error());
}

// Outcome of a lookup whose missing row is the user's mistake (an unknown id):
// "no row" becomes NotFound with the given text, other failures pass on.
template <class T>
[[nodiscard]] db::DbResult<T> or_not_found(db::DbResult<T> result, std::string text) {
  if (!result && result.error().is_no_rows()) return std::unexpected(db::DbError::not_found(std::move(text)));
  return result;
}

// Leases a pool connection for the read and gives it back on every path.
template <class F>
[[nodiscard]] auto pooled(const db::DbState& db, F&& read) -> std::invoke_result_t<F&, db::Connection&> {
  auto conn = TRY(db.read());
  return read(conn.get());
}

// Column readers for the common one-column reads.
[[nodiscard]] inline db::DbResult<std::int64_t> integer_column(const Row& r) { return r.integer(0); }
[[nodiscard]] inline db::DbResult<double> real_column(const Row& r) { return r.real(0); }
[[nodiscard]] inline db::DbResult<std::string> text_column(const Row& r) { return r.text(0); }
[[nodiscard]] inline db::DbResult<bool> boolean_column(const Row& r) { return r.boolean(0); }
[[nodiscard]] inline db::DbResult<bool> flag_column(const Row& r) { return r.flag(0); }

}  // namespace pelvaro::queries
