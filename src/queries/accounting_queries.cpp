#include "queries/accounting_queries.hpp"

#include <algorithm>

#include "db/try.hpp"
#include "platform/text.hpp"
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
  AccountRow a;
  a.id = TRY(r.text(0));
  a.account_type = TRY(r.text(1));
  a.code = TRY(r.text(2));
  a.name = TRY(r.text(3));
  a.tax_office = TRY(r.opt_text(4));
  a.tax_number = TRY(r.opt_text(5));
  a.phone = TRY(r.opt_text(6));
  a.email = TRY(r.opt_text(7));
  a.address = TRY(r.opt_text(8));
  a.credit_limit = TRY(r.integer(9));
  a.current_balance = TRY(r.integer(10));
  a.is_active = TRY(r.flag(11));
  a.created_at = TRY(r.integer(12));
  a.updated_at = TRY(r.opt_integer(13));
  return a;
}

[[nodiscard]] db::DbResult<AccountTransactionRow> account_transaction_row(const Row& r) {
  AccountTransactionRow t;
  t.id = TRY(r.text(0));
  t.account_id = TRY(r.text(1));
  t.date = TRY(r.integer(2));
  t.doc_type = TRY(r.text(3));
  t.debit = TRY(r.integer(4));
  t.credit = TRY(r.integer(5));
  t.balance_after = TRY(r.integer(6));
  t.description = TRY(r.opt_text(7));
  t.reference_id = TRY(r.opt_text(8));
  return t;
}

[[nodiscard]] db::DbResult<CashBankAccountRow> cash_bank_account_row(const Row& r) {
  CashBankAccountRow a;
  a.id = TRY(r.text(0));
  a.account_type = TRY(r.text(1));
  a.code = TRY(r.text(2));
  a.name = TRY(r.text(3));
  a.currency = TRY(r.text(4));
  a.balance = TRY(r.integer(5));
  a.is_default = TRY(r.flag(6));
  return a;
}

[[nodiscard]] db::DbResult<ExpenseCategoryRow> expense_category_row(const Row& r) {
  ExpenseCategoryRow c;
  c.id = TRY(r.text(0));
  c.name = TRY(r.text(1));
  c.code = TRY(r.opt_text(2));
  return c;
}

[[nodiscard]] db::DbResult<ChequeRow> cheque_row(const Row& r) {
  ChequeRow c;
  c.id = TRY(r.text(0));
  c.doc_direction = TRY(r.text(1));
  c.doc_type = TRY(r.text(2));
  c.portfolio_no = TRY(r.text(3));
  c.due_date = TRY(r.integer(4));
  c.amount = TRY(r.integer(5));
  c.bank_name = TRY(r.text(6));
  c.branch_name = TRY(r.opt_text(7));
  c.drawer = TRY(r.opt_text(8));
  c.account_id = TRY(r.opt_text(9));
  c.account_name = TRY(r.opt_text(10));
  c.status = TRY(r.text(11));
  return c;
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
  ExpenseRow e;
  e.id = TRY(r.text(0));
  e.category_id = TRY(r.text(1));
  e.category_name = TRY(r.text(2));
  e.cash_bank_account_id = TRY(r.text(3));
  e.account_name = TRY(r.text(4));
  e.amount = TRY(r.integer(5));
  e.expense_date = TRY(r.integer(6));
  e.receipt_no = TRY(r.opt_text(7));
  e.description = TRY(r.opt_text(8));
  return e;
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
