#pragma once
// Single-row lookups that write jobs run on the connection they already hold
// (as a rule the writer's, inside the job's transaction). Each binds, steps
// once and reads the first row; it never begins, commits or rolls back a
// transaction. The files beside this one hold them, one per subsystem whose
// tables they read, each named by the question it asks.
//
// Outcomes: a lookup whose missing row means "no such row" gives none (an
// optional) or false (an existence test). A lookup that needs its row answers
// "Query returned no rows" without one; where a job takes a default for the
// missing row, the job says so at the call site with or_default(...) (see
// runner.hpp). Every other failure (SQLite refusing to prepare or step, an
// unreadable column) comes back as the error, so the job ends with the
// database's text instead of writing on a wrong premise.
#include <string_view>

namespace pelvaro::queries {

// The warehouse a write falls back on when no active warehouse is the default.
inline constexpr std::string_view kFallbackWarehouseId = "wh-01";

}  // namespace pelvaro::queries
