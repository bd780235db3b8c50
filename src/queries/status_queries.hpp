#pragma once
// Reads that report on the database itself.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/db_state.hpp"

namespace pelvaro::queries {

[[nodiscard]] db::DbResult<bool> pooled_journal_mode_is_wal(const db::DbState& db);
[[nodiscard]] db::DbResult<bool> pooled_count_system_meta_rows(const db::DbState& db);
// (models, variants)
[[nodiscard]] db::DbResult<std::pair<std::int64_t, std::int64_t>> pooled_count_catalog_rows(const db::DbState& db);
// The recorded owner, read on the caller's (writer) connection.
[[nodiscard]] db::DbResult<std::string> tenant_owner_uid(db::Connection& conn);

// The stored rows of the local API's token: ("local_api_token", value) and
// ("local_api_token_format", value), each when present.
[[nodiscard]] db::DbResult<std::vector<std::pair<std::string, std::string>>> local_api_token_rows(db::Connection& conn);

}  // namespace pelvaro::queries
