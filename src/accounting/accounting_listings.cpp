/*
 * Passes the accounting screens' read requests on to the pooled queries and returns their rows or
 * errors unchanged. No transaction is opened and no state is kept here; the only decision taken is
 * the default for inactive cards.
 */
#include "accounting/accounting_listings.hpp"

#include "queries/accounting_queries.hpp"

namespace pelvaro::accounting {

db::DbResult<std::vector<AccountRow>> erp_list_accounts(const db::DbState& db, std::optional<std::string> account_type,
                                                        std::optional<bool> include_inactive) {
  // An absent flag means active cards only. The query takes the flag before the type, the reverse
  // of this function's order.
  return queries::pooled_account_list(db, include_inactive.value_or(false), std::move(account_type));
}

db::DbResult<std::vector<AccountTransactionRow>> erp_get_account_statement(const db::DbState& db,
                                                                           std::string account_id) {
  return queries::pooled_account_statement(db, std::move(account_id));
}

db::DbResult<std::vector<CashBankAccountRow>> erp_list_cash_bank_accounts(const db::DbState& db) {
  return queries::pooled_cash_bank_accounts(db);
}

db::DbResult<std::vector<ExpenseRow>> erp_list_expenses(const db::DbState& db, std::optional<std::string> account_id,
                                                        std::optional<std::int64_t> limit) {
  // The limit goes on as sent, absent or not; no default or range is applied at this point.
  return queries::pooled_expense_list(db, std::move(account_id), limit);
}

db::DbResult<std::vector<ExpenseCategoryRow>> erp_list_expense_categories(const db::DbState& db) {
  return queries::pooled_expense_categories(db);
}

db::DbResult<std::vector<ChequeRow>> erp_list_cheques(const db::DbState& db) { return queries::pooled_cheques(db); }

}  // namespace pelvaro::accounting
