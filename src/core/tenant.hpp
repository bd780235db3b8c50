#pragma once
// Binding the local database to its signed-in owner. A different owner gets
// the old data backed up, then the business tables emptied.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/db_state.hpp"

namespace pelvaro::core {

// Answers true when a reset was done.
[[nodiscard]] db::DbResult<bool> bind_local_db_tenant(const db::DbState& db, std::string_view uid);

// The writer job; `backup_dir` is where the copy of the old owner's data goes.
[[nodiscard]] db::DbResult<bool> bind_local_db_tenant_job(db::Connection& conn, const std::string& uid,
                                            const std::optional<std::filesystem::path>& backup_dir);

// <data folder>/Pelvaro/backups, or none when there is no data folder.
std::optional<std::filesystem::path> tenant_backup_dir();

// Keeps A-Z, a-z, 0-9, '-' and '_', at most 36 of them.
std::string tenant_safe_id(std::string_view uid);

}  // namespace pelvaro::core
