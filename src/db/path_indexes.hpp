#pragma once
// Indexes that our queries need beyond those of the schema's migrations.
// They are created when the database is opened (after the migrations), each
// with CREATE INDEX IF NOT EXISTS, and are no part of the numbered schema:
// the schema version stays where it is, so a file that carries them still
// opens in a build that does not know them (SQLite simply keeps them up to
// date), and a file without them gets them at its next open.
#include <span>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::db {

struct PathIndex {
  std::string_view name;
  std::string_view sql;  // one CREATE INDEX IF NOT EXISTS statement
};

// The fixed list, in the order they are created.
std::span<const PathIndex> path_indexes();

// Creates those of the list that the file lacks, in one transaction. A file
// that already has them all is left untouched.
[[nodiscard]] DbResult<void> create_path_indexes(Connection& conn);

}  // namespace pelvaro::db
