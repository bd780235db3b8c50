#pragma once
// The schema: 24 ordered migrations keyed on PRAGMA user_version.
#include <cstddef>
#include <span>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::db {

struct MigrationStep {
  std::string_view name;
  std::string_view sql;  // one batch; may hold several statements and comments
  // The step rebuilds a table that others refer to: the run turns foreign
  // keys off around its transaction and checks them before it commits.
  bool rebuilds_tables = false;
};

inline constexpr int kSchemaVersion = 24;

// The 24 steps in order; step k takes the file from version k to k + 1.
std::span<const MigrationStep> migration_steps();

// Brings the connection to `target` (24 unless a test wants an older file) in
// one transaction; the version is written once at its end. A failing step
// rolls the whole run back. A file above 24 is refused unchanged.
[[nodiscard]] DbResult<void> run_migrations(Connection& conn, int target = kSchemaVersion);

[[nodiscard]] DbResult<int> schema_version(Connection& conn);

// Refuses a file written by a newer release (or with a negative version)
// with the Migration error, reading only. The writer calls it before it
// changes anything of the file, its journal mode included.
[[nodiscard]] DbResult<void> check_schema_version_known(Connection& conn);

}  // namespace pelvaro::db
