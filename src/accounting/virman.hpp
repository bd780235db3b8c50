#pragma once
// Transfers (virman) between two cash, bank or terminal accounts: the source
// goes down, the target up, each with one movement under a shared reference.
#include <expected>
#include <string>

#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::accounting {

// The transfer reference "VRM-{seconds}-{8 hex}", or the check's own text
// ("Çıkış ve giriş hesabı aynı olamaz", "Transfer tutarı pozitif
// olmalıdır") or a database error's display text. The source may go below
// zero; accounts of different types or currencies are moved between as is.
[[nodiscard]] std::expected<std::string, std::string> erp_execute_virman(const db::DbState& db, const ExecuteVirmanPayload& payload);

// The writer body: one transaction, the reference made by the caller.
[[nodiscard]] db::DbResult<std::string> execute_virman_job(db::Connection& conn, const ExecuteVirmanPayload& payload,
                                             const std::string& reference);

}  // namespace pelvaro::accounting
