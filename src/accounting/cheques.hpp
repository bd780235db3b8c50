#pragma once
// The portfolio of cheques and promissory notes: recording a document and
// moving it between statuses. Entering or leaving a settled status (PAID,
// COLLECTED) posts the amount in or out of a cash, bank or terminal account.
#include <expected>
#include <optional>
#include <string>

#include "db/db_state.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::accounting {

// erp_create_cheque: the new id "chk-{seconds}-{8 hex}", the check's own text
// ("Çek tutarı sıfırdan büyük olmalıdır") or a database error's display text.
[[nodiscard]] std::expected<std::string, std::string> erp_create_cheque(const db::DbState& db, const CreateChequePayload& payload);

// erp_update_cheque_status: the id as sent, "Geçersiz çek/senet durumu: …"
// for an unknown status, or a database error's display text. ENDORSED
// passes an incoming document to endorsee_account_id (its claim falls:
// 320 ← 101), or, without one, against the clearing account; leaving
// ENDORSED takes that back. An outgoing document cannot be endorsed.
[[nodiscard]] std::expected<std::string, std::string> erp_update_cheque_status(const db::DbState& db, const std::string& id,
                                                                 const std::string& new_status,
                                                                 const std::optional<std::string>& cash_bank_account_id,
                                                                 const std::optional<std::string>& endorsee_account_id);

// "OUTGOING" or "INCOMING"; "PROMISSORY" or "CHEQUE" (trimmed, upper-cased).
std::string normalize_cheque_direction(const std::string& text);
std::string normalize_cheque_type(const std::string& text);
// The stored status for a sent text, or none when it is not one of the six.
std::optional<std::string> normalize_cheque_status(const std::string& text);

// The writer body of a status change; `status` is already normalised.
[[nodiscard]] db::DbResult<std::string> update_cheque_status_job(db::Connection& conn, const std::string& id,
                                                   const std::string& status,
                                                   const std::optional<std::string>& cash_bank_account_id,
                                                   const std::optional<std::string>& endorsee_account_id);

}  // namespace pelvaro::accounting
