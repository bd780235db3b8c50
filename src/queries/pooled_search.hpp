#pragma once
// The read of a search typed into a page, on the read pool.
#include <string>
#include <type_traits>

#include "db/db_state.hpp"
#include "db/search_lanes.hpp"
#include "db/try.hpp"

namespace pelvaro::queries {

// A read for a search typed into a page (db::SearchLanes), as `pooled`
// reads: it waits for a lane before it leases, so that a scan always finds
// a reader, and stops with kSearchSupersededText once a search of its kind
// for another `text` has begun.
template <class F>
[[nodiscard]] auto pooled_search(const db::DbState& db, db::SearchKind kind, const std::string& text, F&& read)
    -> std::invoke_result_t<F&, db::Connection&> {
  const std::size_t max = db.pool->max_size();
  auto ticket = db::SearchLanes::shared().enter(kind, text, max > 1 ? max - 1 : 1);
  if (!ticket) return std::unexpected(db::DbError::validation(db::kSearchSupersededText));
  auto conn = TRY(db.read());
  db::SearchLanes::Watch watch(conn.get(), *ticket);
  auto result = read(conn.get());
  if (!result && watch.fired()) return std::unexpected(db::DbError::validation(db::kSearchSupersededText));
  return result;
}

}  // namespace pelvaro::queries
