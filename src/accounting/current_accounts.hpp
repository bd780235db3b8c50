#pragma once
// Current-account cards of customers and suppliers: creating (or reviving a
// card by its id), editing and reactivating them.
#include <expected>
#include <string>

#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::accounting {

// The account's id, or the check's own text ("Cari ünvanı / adı boş olamaz",
// "Kredi limiti negatif olamaz") or the display text of a database error.
[[nodiscard]] std::expected<std::string, std::string> erp_create_account(const db::DbState& db, const CreateAccountPayload& payload);
[[nodiscard]] std::expected<void, std::string> erp_update_account(const db::DbState& db, const UpdateAccountPayload& payload);
[[nodiscard]] db::DbResult<void> erp_reactivate_account(const db::DbState& db, const std::string& account_id);

// The writer jobs; the payload's name is trimmed and its type normalised by
// the caller.
[[nodiscard]] db::DbResult<std::string> create_account_job(db::Connection& conn, const CreateAccountPayload& payload);
[[nodiscard]] db::DbResult<void> update_account_job(db::Connection& conn, const UpdateAccountPayload& payload);
[[nodiscard]] db::DbResult<void> reactivate_account_job(db::Connection& conn, const std::string& account_id);

// "SUPPLIER" for that word (trimmed, any case), "CUSTOMER" for everything else.
std::string normalize_account_type(const std::string& account_type);

}  // namespace pelvaro::accounting
