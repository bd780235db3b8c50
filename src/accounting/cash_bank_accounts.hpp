#pragma once
// Cash, bank and card-terminal accounts: creating and deleting them, and the
// two look-ups that other write jobs run inside their own transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"

namespace pelvaro::accounting {

// The seeded main cash box, the fallback of jobs that find no flagged default.
inline constexpr std::string_view kMainCashAccountId = "cb-01";

[[nodiscard]] db::DbResult<CashBankAccountRow> erp_create_cash_bank_account(const db::DbState& db,
                                                              const CreateCashBankAccountPayload& payload);
[[nodiscard]] db::DbResult<CashBankAccountRow> create_cash_bank_account_body(db::Connection& conn,
                                                               const CreateCashBankAccountPayload& payload);

// True when the account row was deleted; an id that no account has is
// refused with unknown_cash_bank_account.
[[nodiscard]] db::DbResult<bool> erp_delete_cash_bank_account(const db::DbState& db, const std::string& account_id);
[[nodiscard]] db::DbResult<bool> delete_cash_bank_account_body(db::Connection& conn, const std::string& account_id);

// "Seçilen kasa/banka hesabı bulunamadı: {id}", what every command says of a
// money account that no row holds.
[[nodiscard]] db::DbError unknown_cash_bank_account(std::string_view id);

// Run on the caller's open transaction.
[[nodiscard]] db::DbResult<bool> cash_bank_account_exists(db::Connection& conn, const std::string& id);
// A missing account is the "Query returned no rows" error.
[[nodiscard]] db::DbResult<std::int64_t> cash_bank_account_balance(db::Connection& conn, const std::string& id);
// The account a posting moves money in: the requested id (trimmed) when it
// is not blank and exists, else the flagged default; none when nothing was
// requested and no account is flagged. A requested id that no account has,
// or whose look-up fails, is "Seçilen kasa/banka hesabı bulunamadı: {id}".
[[nodiscard]] db::DbResult<std::optional<std::string>> choose_cash_bank_account(db::Connection& conn, std::string_view requested);

// The account flagged as default (is_default = 1); none when no account
// carries the flag.
[[nodiscard]] db::DbResult<std::optional<std::string>> default_cash_bank_account_id(db::Connection& conn);

// "BANK" and "POS" stand for themselves; every other text is a cash box.
std::string normalize_cash_bank_type(const std::string& account_type);
// "{prefix}-{:02}" with (now mod 90) + 10: the code an account opened
// without one is first offered (the next free one when it is taken).
std::string generated_cash_bank_code(const std::string& type, std::int64_t now);

}  // namespace pelvaro::accounting
