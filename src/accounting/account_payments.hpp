#pragma once
// Collections from and payments to a current account, with the matching
// movement in a cash, bank or terminal account unless told otherwise.
#include <expected>
#include <string>

#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::accounting {

// The new posting's id, or the check's own text ("İşlem tutarı pozitif
// olmalıdır", "Geçersiz işlem tipi: …") or a database error's display text.
[[nodiscard]] std::expected<std::string, std::string> erp_record_account_payment(const db::DbState& db,
                                                                   const AccountPaymentPayload& payload);

// The writer body; `payment_type` is already "COLLECTION" or "PAYMENT".
[[nodiscard]] db::DbResult<std::string> record_account_payment_job(db::Connection& conn, const AccountPaymentPayload& payload,
                                                     const std::string& posting_id);

}  // namespace pelvaro::accounting
