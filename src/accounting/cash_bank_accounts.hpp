#pragma once
// Cash, bank and card-terminal accounts: creating and deleting them, and the
// two look-ups that other write jobs run inside their own transaction.
#include <cstdint>
#include <string>

#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::accounting {

db::DbResult<CashBankAccountRow> erp_create_cash_bank_account(const db::DbState& db,
                                                              const CreateCashBankAccountPayload& payload);
db::DbResult<CashBankAccountRow> create_cash_bank_account_body(db::Connection& conn,
                                                               const CreateCashBankAccountPayload& payload);

// True when an account row was deleted, false when no account had the id.
db::DbResult<bool> erp_delete_cash_bank_account(const db::DbState& db, const std::string& account_id);
db::DbResult<bool> delete_cash_bank_account_body(db::Connection& conn, const std::string& account_id);

// Run on the caller's open transaction.
db::DbResult<bool> cash_bank_account_exists(db::Connection& conn, const std::string& id);
// A missing account is the "Query returned no rows" error.
db::DbResult<std::int64_t> cash_bank_account_balance(db::Connection& conn, const std::string& id);

// "BANK" and "POS" stand for themselves; every other text is a cash box.
std::string normalize_cash_bank_type(const std::string& account_type);
// "{prefix}-{:02}" with (now mod 90) + 10.
std::string generated_cash_bank_code(const std::string& type, std::int64_t now);

}  // namespace pelvaro::accounting
