#include "queries/accounting_queries.hpp"

#include <algorithm>

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

namespace {

constexpr std::string_view kAccountColumns =
    "SELECT id, account_type, code, name, tax_office, tax_number, phone, email, address, credit_limit, "
    "current_balance, is_active, created_at, updated_at FROM accounts WHERE ";

constexpr std::string_view kExpenseColumns =
    "SELECT e.id, e.category_id, COALESCE(ec.name, 'Genel Gider') AS category_name, e.cash_bank_account_id, "
    "COALESCE(cb.name, 'Kasa') AS account_name, e.amount, e.expense_date, e.receipt_no, e.description "
    "FROM expenses e "
    "LEFT JOIN expense_categories ec ON e.category_id = ec.id "
    "LEFT JOIN cash_bank_accounts cb ON e.cash_bank_account_id = cb.id ";
constexpr std::string_view kExpenseOrder = "ORDER BY e.expense_date DESC, e.created_at DESC ";

constexpr std::int64_t kDefaultExpenseLimit = 200;
constexpr std::int64_t kMaxExpenseLimit = 5000;

[[nodiscard]] db::DbResult<AccountRow> account_row(const Row& r) {
  using A = AccountRow;
  return read_columns(r, &A::id, &A::account_type, &A::code, &A::name, &A::tax_office, &A::tax_number, &A::phone,
                         &A::email, &A::address, &A::credit_limit, &A::current_balance, &A::is_active, &A::created_at,
                         &A::updated_at);
}

[[nodiscard]] db::DbResult<AccountTransactionRow> account_transaction_row(const Row& r) {
  using T = AccountTransactionRow;
  return read_columns(r, &T::id, &T::account_id, &T::date, &T::doc_type, &T::debit, &T::credit, &T::balance_after,
                         &T::description, &T::reference_id);
}

[[nodiscard]] db::DbResult<CashBankAccountRow> cash_bank_account_row(const Row& r) {
  using A = CashBankAccountRow;
  return read_columns(r, &A::id, &A::account_type, &A::code, &A::name, &A::currency, &A::balance, &A::is_default);
}

[[nodiscard]] db::DbResult<ExpenseCategoryRow> expense_category_row(const Row& r) {
  using C = ExpenseCategoryRow;
  return read_columns(r, &C::id, &C::name, &C::code);
}

[[nodiscard]] db::DbResult<ChequeRow> cheque_row(const Row& r) {
  using C = ChequeRow;
  return read_columns(r, &C::id, &C::doc_direction, &C::doc_type, &C::portfolio_no, &C::due_date, &C::amount,
                         &C::bank_name, &C::branch_name, &C::drawer, &C::account_id, &C::account_name, &C::status);
}

}  // namespace

std::string account_list_sql(bool include_inactive, const std::optional<std::string>& account_type) {
  std::string sql(kAccountColumns);
  // Only the two stored words select a filter, compared exactly; the
  // caller's text never reaches the statement.
  if (account_type && *account_type == "CUSTOMER") {
    sql += "account_type = 'CUSTOMER' AND ";
  } else if (account_type && *account_type == "SUPPLIER") {
    sql += "account_type = 'SUPPLIER' AND ";
  }
  sql += include_inactive ? "1=1" : "is_active = 1";
  sql += " ORDER BY name ASC";
  return sql;
}

db::DbResult<std::vector<AccountRow>> pooled_account_list(const db::DbState& db, bool include_inactive,
                                                          std::optional<std::string> account_type) {
  const std::string sql = account_list_sql(include_inactive, account_type);
  return pooled(db, [&](db::Connection& c) { return query_list(c, sql, account_row); });
}

db::DbResult<std::vector<AccountTransactionRow>> pooled_account_statement(const db::DbState& db,
                                                                          std::string account_id) {
  return pooled(db, [&](db::Connection& c) {
    return query_list(c,
                      "SELECT id, account_id, date, doc_type, debit, credit, balance_after, description, reference_id "
                      "FROM account_transactions WHERE account_id = ?1 ORDER BY date ASC, created_at ASC",
                      account_transaction_row, account_id);
  });
}

db::DbResult<std::vector<CashBankAccountRow>> list_cash_bank_accounts_query(db::Connection& conn) {
  return query_list(conn,
                    "SELECT id, account_type, code, name, currency, balance, is_default FROM cash_bank_accounts "
                    "ORDER BY code ASC",
                    cash_bank_account_row);
}

db::DbResult<std::vector<CashBankAccountRow>> pooled_cash_bank_accounts(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) { return list_cash_bank_accounts_query(c); });
}

std::int64_t effective_expense_limit(std::optional<std::int64_t> requested) {
  if (!requested) return kDefaultExpenseLimit;
  return std::clamp<std::int64_t>(*requested, 1, kMaxExpenseLimit);
}

db::DbResult<ExpenseRow> expense_list_row(const Row& r) {
  using E = ExpenseRow;
  return read_columns(r, &E::id, &E::category_id, &E::category_name, &E::cash_bank_account_id, &E::account_name,
                         &E::amount, &E::expense_date, &E::receipt_no, &E::description);
}

db::DbResult<std::vector<ExpenseRow>> list_expenses_query(db::Connection& conn,
                                                          const std::optional<std::string>& account_id,
                                                          std::optional<std::int64_t> limit) {
  const std::int64_t n = effective_expense_limit(limit);
  const std::string account = account_id ? platform::trim(*account_id) : std::string();
  if (account.empty()) {
    static const std::string sql = std::string(kExpenseColumns) + std::string(kExpenseOrder) + "LIMIT ?1";
    return query_list(conn, sql, expense_list_row, n);
  }
  static const std::string sql = std::string(kExpenseColumns) + "WHERE e.cash_bank_account_id = ?1 " +
                                 std::string(kExpenseOrder) + "LIMIT ?2";
  return query_list(conn, sql, expense_list_row, account, n);
}

db::DbResult<std::vector<ExpenseRow>> pooled_expense_list(const db::DbState& db, std::optional<std::string> account_id,
                                                          std::optional<std::int64_t> limit) {
  return pooled(db, [&](db::Connection& c) { return list_expenses_query(c, account_id, limit); });
}

db::DbResult<std::vector<ExpenseCategoryRow>> list_expense_categories_query(db::Connection& conn) {
  return query_list(conn, "SELECT id, name, code FROM expense_categories ORDER BY id ASC", expense_category_row);
}

db::DbResult<std::vector<ExpenseCategoryRow>> pooled_expense_categories(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) { return list_expense_categories_query(c); });
}

db::DbResult<std::vector<ChequeRow>> pooled_cheques(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) {
    return query_list(c,
                      "SELECT c.id, c.doc_direction, c.doc_type, c.portfolio_no, c.due_date, c.amount, c.bank_name, "
                      "c.branch_name, c.drawer, c.account_id, a.name AS account_name, c.status "
                      "FROM cheques_promissory c LEFT JOIN accounts a ON c.account_id = a.id "
                      "ORDER BY c.due_date ASC",
                      cheque_row);
  });
}

}  // namespace pelvaro::queries
