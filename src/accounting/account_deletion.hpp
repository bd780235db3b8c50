#pragma once
// Removing current-account cards: a card nothing refers to and that carries
// no balance is deleted, any other is deactivated so its history stays.
#include <cstdint>
#include <string>
#include <vector>

#include "db/db_state.hpp"

namespace pelvaro::accounting {

// The default retail customer card, never removed.
inline constexpr std::string_view kRetailAccountId = "acc-retail-generic";

[[nodiscard]] db::DbResult<void> erp_delete_account(const db::DbState& db, const std::string& account_id);
// The number of ids handled (every id but the retail card's).
[[nodiscard]] db::DbResult<std::uint64_t> erp_bulk_delete_accounts(const db::DbState& db, const std::vector<std::string>& ids);

[[nodiscard]] db::DbResult<void> delete_account_job(db::Connection& conn, const std::string& account_id);
[[nodiscard]] db::DbResult<std::uint64_t> bulk_delete_accounts_job(db::Connection& conn, const std::vector<std::string>& ids);

}  // namespace pelvaro::accounting
