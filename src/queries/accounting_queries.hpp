#pragma once
// Pooled reads behind the accounting listings: current accounts and their
// postings, cash/bank/terminal accounts, expenses with their category and
// account names, expense categories, cheques and promissory notes. Each read
// fails as a whole on the first row it cannot read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/accounting_types.hpp"
#include "json/types/invoice_types.hpp"
#include "queries/row.hpp"

namespace pelvaro::queries {

// Every account by name (byte order); only is_active = 1 unless
// include_inactive. A type of exactly "CUSTOMER" or "SUPPLIER" filters by
// that type; any other text (lower case, padded, unknown) means no filter.
[[nodiscard]] db::DbResult<std::vector<AccountRow>> pooled_account_list(const db::DbState& db, bool include_inactive,
                                                          std::optional<std::string> account_type);
// The fixed statement for one filter choice (used by the read and its tests).
std::string account_list_sql(bool include_inactive, const std::optional<std::string>& account_type);

// The postings of one account (id as given) by date, then creation.
[[nodiscard]] db::DbResult<std::vector<AccountTransactionRow>> pooled_account_statement(const db::DbState& db,
                                                                          std::string account_id);

// Every cash, bank and terminal account by code.
[[nodiscard]] db::DbResult<std::vector<CashBankAccountRow>> pooled_cash_bank_accounts(const db::DbState& db);
[[nodiscard]] db::DbResult<std::vector<CashBankAccountRow>> list_cash_bank_accounts_query(db::Connection& conn);

// The number of expenses listed: 200 when none was asked for, else the
// request clamped to 1..5000.
std::int64_t effective_expense_limit(std::optional<std::int64_t> requested);
// Newest expense date first, then newest created; an account id (trimmed;
// blank means every account) filters by the paying cash/bank account.
[[nodiscard]] db::DbResult<std::vector<ExpenseRow>> pooled_expense_list(const db::DbState& db, std::optional<std::string> account_id,
                                                          std::optional<std::int64_t> limit);
[[nodiscard]] db::DbResult<std::vector<ExpenseRow>> list_expenses_query(db::Connection& conn,
                                                          const std::optional<std::string>& account_id,
                                                          std::optional<std::int64_t> limit);
[[nodiscard]] db::DbResult<ExpenseRow> expense_list_row(const Row& r);

// Every expense category by id.
[[nodiscard]] db::DbResult<std::vector<ExpenseCategoryRow>> pooled_expense_categories(const db::DbState& db);
[[nodiscard]] db::DbResult<std::vector<ExpenseCategoryRow>> list_expense_categories_query(db::Connection& conn);

// Every cheque and note, whatever its status, by due date, with the name of
// its current account when that still exists.
[[nodiscard]] db::DbResult<std::vector<ChequeRow>> pooled_cheques(const db::DbState& db);

}  // namespace pelvaro::queries
