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

// The fourteen columns of an account row as the lists read them: id,
// account_type, code, name, tax_office, tax_number, phone, email, address,
// credit_limit, current_balance, is_active, created_at, updated_at.
[[nodiscard]] db::DbResult<AccountRow> account_row(const Row& r);

// "CUSTOMER" or "SUPPLIER" from a loosely written type (case and padding
// ignored); none for other words.
std::optional<std::string> account_type_filter(const std::optional<std::string>& type);

struct AccountPage {
  std::uint64_t total = 0;
  std::vector<AccountRow> items;
};
// Active accounts by name, filtered by type and by text (Turkish case
// folded) on name, code and tax number; `limit` rows from `offset`.
[[nodiscard]] db::DbResult<AccountPage> active_account_page(db::Connection& conn, const std::optional<std::string>& type,
                                                            const std::optional<std::string>& q, std::int64_t limit,
                                                            std::int64_t offset);
// The first active account by tax number, else by code, else by text (by
// name); none when nothing matches or nothing usable was given. A failing
// statement is an error, not a miss.
[[nodiscard]] db::DbResult<std::optional<AccountRow>> lookup_active_account(db::Connection& conn,
                                                                            const std::optional<std::string>& tax_no,
                                                                            const std::optional<std::string>& code,
                                                                            const std::optional<std::string>& q,
                                                                            const std::optional<std::string>& type);
[[nodiscard]] db::DbResult<std::optional<AccountRow>> find_active_account(db::Connection& conn, const std::string& id);

// The postings of one account (id as given) by date, then creation.
[[nodiscard]] db::DbResult<std::vector<AccountTransactionRow>> pooled_account_statement(const db::DbState& db,
                                                                          std::string account_id);

// Every cash, bank and terminal account by code.
[[nodiscard]] db::DbResult<std::vector<CashBankAccountRow>> pooled_cash_bank_accounts(const db::DbState& db);
[[nodiscard]] db::DbResult<std::vector<CashBankAccountRow>> list_cash_bank_accounts_query(db::Connection& conn);
// The accounts of one kind ("CASH", "BANK", "POS" in any case and padding;
// any other text lists all), the default first, then by code.
[[nodiscard]] db::DbResult<std::vector<CashBankAccountRow>> cash_bank_accounts_default_first(
    db::Connection& conn, const std::optional<std::string>& kind);

// Shop-wide money figures in kuruş: every money account's balance, their
// number and every expense.
struct MoneyTotals {
  std::int64_t balance = 0;
  std::int64_t accounts = 0;
  std::int64_t expenses = 0;
};
[[nodiscard]] db::DbResult<MoneyTotals> money_totals(db::Connection& conn);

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

// An expense search: each given filter narrows the list (texts trimmed,
// blank ones ignored; a category id wins over a category text).
struct ExpenseFilter {
  std::optional<std::int64_t> start, end;  // expense_date bounds, inclusive
  std::optional<std::string> account_id, category_id, category, q;
};
struct ExpenseSearch {
  std::int64_t total_amount = 0;  // kuruş, of every match
  std::int64_t total_count = 0;
  // Newest first, at most the limit. A category or account that is gone
  // shows as "Genel Gider" / "Kasa" with an empty id.
  std::vector<ExpenseRow> rows;
};
[[nodiscard]] db::DbResult<ExpenseSearch> search_expenses(db::Connection& conn, const ExpenseFilter& filter,
                                                          std::int64_t limit);

// Every expense category by id.
[[nodiscard]] db::DbResult<std::vector<ExpenseCategoryRow>> pooled_expense_categories(const db::DbState& db);
[[nodiscard]] db::DbResult<std::vector<ExpenseCategoryRow>> list_expense_categories_query(db::Connection& conn);
// Every expense category by code, then name.
[[nodiscard]] db::DbResult<std::vector<ExpenseCategoryRow>> expense_categories_by_code(db::Connection& conn);

// Every cheque and note, whatever its status, by due date, with the name of
// its current account when that still exists.
[[nodiscard]] db::DbResult<std::vector<ChequeRow>> pooled_cheques(const db::DbState& db);

}  // namespace pelvaro::queries
