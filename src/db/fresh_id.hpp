#pragma once
// Rows under a freshly drawn id. Many ids carry the clock's seconds and a few
// random hex digits, so one bulk job draws them all under the same seconds and
// two can meet: a drawn id that is already taken is drawn again instead of
// failing the row (or, worse, landing on another row).
#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "db/connection.hpp"
#include "db/try.hpp"

namespace pelvaro::db {

// Draws after which a job gives up: a generator that keeps meeting taken ids
// is broken, not unlucky.
inline constexpr int kFreshIdDraws = 64;

inline DbError fresh_id_exhausted() { return DbError::internal("Benzersiz kayıt kimliği üretilemedi"); }

// Draws ids until `taken(id)` answers false (or fails).
template <class Draw, class Taken>
  requires std::invocable<Draw&> && std::invocable<Taken&, const std::string&>
[[nodiscard]] DbResult<std::string> draw_untaken(Draw&& draw, Taken&& taken) {
  for (int i = 0; i < kFreshIdDraws; ++i) {
    std::string id = draw();
    if (!TRY(taken(std::as_const(id)))) return id;
  }
  return std::unexpected(fresh_id_exhausted());
}

// Runs `sql`, an "INSERT … ON CONFLICT(id) DO NOTHING" whose ?1 is the id and
// whose other values are `rest` in order, drawing the id again while the
// statement wrote nothing. Any other constraint fails as it would without the
// clause. Answers the id written.
template <class Draw, class... Args>
  requires std::invocable<Draw&>
[[nodiscard]] DbResult<std::string> insert_with_fresh_id(Connection& c, std::string_view sql, Draw&& draw,
                                                         const Args&... rest) {
  auto stmt = TRY(c.prepare_cached(sql));
  for (int i = 0; i < kFreshIdDraws; ++i) {
    std::string id = draw();
    TRY_VOID(stmt.bind_all(id, rest...));
    TRY_VOID(stmt.run());
    if (c.changes() > 0) return id;
    stmt.reset();
  }
  return std::unexpected(fresh_id_exhausted());
}

}  // namespace pelvaro::db
