#pragma once
// The accounting screens' reading commands, all on the read pool.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::accounting {

// erp_list_accounts: inactive cards only when asked; the type filter takes
// "CUSTOMER" or "SUPPLIER" exactly as sent, anything else lists both.
[[nodiscard]] db::DbResult<std::vector<AccountRow>> erp_list_accounts(const db::DbState& db, std::optional<std::string> account_type,
                                                        std::optional<bool> include_inactive);
// erp_get_account_statement: the id is used as sent.
[[nodiscard]] db::DbResult<std::vector<AccountTransactionRow>> erp_get_account_statement(const db::DbState& db,
                                                                           std::string account_id);
[[nodiscard]] db::DbResult<std::vector<CashBankAccountRow>> erp_list_cash_bank_accounts(const db::DbState& db);
// erp_list_expenses: 200 by default, 1..5000 when asked.
[[nodiscard]] db::DbResult<std::vector<ExpenseRow>> erp_list_expenses(const db::DbState& db, std::optional<std::string> account_id,
                                                        std::optional<std::int64_t> limit);
[[nodiscard]] db::DbResult<std::vector<ExpenseCategoryRow>> erp_list_expense_categories(const db::DbState& db);
[[nodiscard]] db::DbResult<std::vector<ChequeRow>> erp_list_cheques(const db::DbState& db);

}  // namespace pelvaro::accounting
