/*
 * Builds and runs the read queries for current accounts, cash and bank accounts, expenses and
 * cheques. Optional filters add fixed SQL fragments while their values go into a parallel list of
 * bound parameters, so both must grow in the same order. Column lists and row readers form pairs
 * that have to change together. The functions that take a connection run on it directly, while the
 * pooled ones hand a callback to the pool and mostly reuse the same builders or queries inside it.
 */
#include "queries/accounting_queries.hpp"

#include <algorithm>

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/bound_values.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"
#include "queries/search_pattern.hpp"

namespace pelvaro::queries {

namespace {

// Ends in WHERE, so whoever uses it must append at least one condition. The column order is the
// one account_row reads.
constexpr std::string_view kAccountColumns =
    "SELECT id, account_type, code, name, tax_office, tax_number, phone, email, address, credit_limit, "
    "current_balance, is_active, created_at, updated_at FROM accounts WHERE ";

// The LEFT JOINs keep an expense whose category or cash account has no row; it then shows the
// substitute name. An inner join would drop it from the list while money_totals still counted it.
constexpr std::string_view kExpenseColumns =
    "SELECT e.id, e.category_id, COALESCE(ec.name, 'Genel Gider') AS category_name, e.cash_bank_account_id, "
    "COALESCE(cb.name, 'Kasa') AS account_name, e.amount, e.expense_date, e.receipt_no, e.description "
    "FROM expenses e "
    "LEFT JOIN expense_categories ec ON e.category_id = ec.id "
    "LEFT JOIN cash_bank_accounts cb ON e.cash_bank_account_id = cb.id ";
// Expenses carry the same date easily, so the creation time settles their order, newest first.
constexpr std::string_view kExpenseOrder = "ORDER BY e.expense_date DESC, e.created_at DESC ";

constexpr std::int64_t kDefaultExpenseLimit = 200;
constexpr std::int64_t kMaxExpenseLimit = 5000;

// The members stand in the order of the SELECT in pooled_account_statement; a column added there
// needs its member at the same place here.
[[nodiscard]] db::DbResult<AccountTransactionRow> account_transaction_row(const Row& r) {
  using T = AccountTransactionRow;
  return read_columns(r, &T::id, &T::account_id, &T::date, &T::doc_type, &T::debit, &T::credit, &T::balance_after,
                         &T::description, &T::reference_id);
}

// Shared by both cash and bank listings, whose SELECTs must therefore name the same columns in the
// same order.
[[nodiscard]] db::DbResult<CashBankAccountRow> cash_bank_account_row(const Row& r) {
  using A = CashBankAccountRow;
  return read_columns(r, &A::id, &A::account_type, &A::code, &A::name, &A::currency, &A::balance, &A::is_default);
}

[[nodiscard]] db::DbResult<ExpenseCategoryRow> expense_category_row(const Row& r) {
  using C = ExpenseCategoryRow;
  return read_columns(r, &C::id, &C::name, &C::code);
}

// Follows the SELECT in pooled_cheques, where account_name comes from a joined table and is NULL
// for a cheque without a matching account.
[[nodiscard]] db::DbResult<ChequeRow> cheque_row(const Row& r) {
  using C = ChequeRow;
  return read_columns(r, &C::id, &C::doc_direction, &C::doc_type, &C::portfolio_no, &C::due_date, &C::amount,
                         &C::bank_name, &C::branch_name, &C::drawer, &C::account_id, &C::account_name, &C::status);
}

// One lookup step: the first active row matching `condition`, none for no row.
template <class... Args>
[[nodiscard]] db::DbResult<std::optional<AccountRow>> account_lookup_row(db::Connection& conn, std::string_view condition,
                                                                         const Args&... args) {
  // The condition becomes part of the statement, so it must be fixed text, with values passed as
  // args. It may carry its own ORDER BY and LIMIT. A condition with OR needs parentheses, since
  // AND binds tighter and the is_active test would otherwise cover just its first half.
  return or_absent(query_row(conn, std::string(kAccountColumns) + "is_active = 1 AND " + std::string(condition),
                             account_row, args...));
}

}  // namespace

// Reads the columns of kAccountColumns by position, for the page, the full list and the single
// lookups alike.
db::DbResult<AccountRow> account_row(const Row& r) {
  using A = AccountRow;
  return read_columns(r, &A::id, &A::account_type, &A::code, &A::name, &A::tax_office, &A::tax_number, &A::phone,
                         &A::email, &A::address, &A::credit_limit, &A::current_balance, &A::is_active, &A::created_at,
                         &A::updated_at);
}

// Any other word gives none, which callers take as "no filter": an unknown type widens the result
// to all types instead of emptying it.
std::optional<std::string> account_type_filter(const std::optional<std::string>& type) {
  if (!type) return std::nullopt;
  std::string t = platform::normalize_kind(*type);
  if (t == "CUSTOMER" || t == "SUPPLIER") return t;
  return std::nullopt;
}

// Counts all matches first, then fetches one page of them. Both statements use the same condition
// text and the same leading parameters, so the total belongs to the filter and not to the page.
db::DbResult<AccountPage> active_account_page(db::Connection& conn, const std::optional<std::string>& type,
                                              const std::optional<std::string>& q, std::int64_t limit,
                                              std::int64_t offset) {
  // The placeholders are unnumbered and bind by position. With a type and a search text the order
  // is type, pattern three times, limit, offset: six values.
  std::string where = "is_active = 1";
  BoundValues params;
  if (auto t = account_type_filter(type)) {
    where += " AND account_type = ?";
    params.emplace_back(std::move(*t));
  }
  if (auto text = platform::trimmed_or_none(q)) {
    where += " AND (turkish_lower(name) LIKE ? ESCAPE '\\' OR turkish_lower(code) LIKE ? ESCAPE '\\' OR turkish_lower(tax_number) LIKE ? ESCAPE '\\')";
    const std::string pattern = search_pattern(*text);
    // One copy for each of the three LIKE placeholders above.
    for (int i = 0; i < 3; ++i) params.emplace_back(pattern);
  }
  AccountPage out;
  {
    auto stmt = TRY(prepare_one(conn, "SELECT COUNT(*) FROM accounts WHERE " + where));
    TRY_VOID(bind_list(stmt, params));
    if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
    const std::int64_t n = TRY(Row(stmt).integer(0));
    // A negative count would wrap to a huge number in the unsigned total, hence the floor of 0.
    out.total = n < 0 ? 0 : static_cast<std::uint64_t>(n);
  }
  auto stmt = TRY(prepare_one(conn, std::string(kAccountColumns) + where + " ORDER BY name ASC LIMIT ? OFFSET ?"));
  // Added only after the count has run, since its statement has no placeholders for them.
  params.emplace_back(limit);
  params.emplace_back(offset);
  TRY_VOID(bind_list(stmt, params));
  while (TRY(stmt.step())) out.items.push_back(TRY(account_row(Row(stmt))));
  return out;
}

// Tries the most exact key first: tax number, then code, then free text. A key that is blank or
// finds no row passes on to the next one, so an unknown tax number with a known code still finds
// the account. The type filter, when recognised, applies to each step.
db::DbResult<std::optional<AccountRow>> lookup_active_account(db::Connection& conn,
                                                              const std::optional<std::string>& tax_no,
                                                              const std::optional<std::string>& code,
                                                              const std::optional<std::string>& q,
                                                              const std::optional<std::string>& type) {
  const auto kind = account_type_filter(type);
  if (auto tax = platform::trimmed_or_none(tax_no)) {
    // TRY ends the lookup on a database error; only a clean "no row" may fall through to the code.
    auto found = kind ? TRY(account_lookup_row(conn, "tax_number = ?1 AND account_type = ?2 LIMIT 1", *tax, *kind))
                      : TRY(account_lookup_row(conn, "tax_number = ?1 LIMIT 1", *tax));
    if (found) return found;
  }
  if (auto c = platform::trimmed_or_none(code)) {
    auto found = kind ? TRY(account_lookup_row(conn, "code = ?1 AND account_type = ?2 LIMIT 1", *c, *kind))
                      : TRY(account_lookup_row(conn, "code = ?1 LIMIT 1", *c));
    if (found) return found;
  }
  if (auto text = platform::trimmed_or_none(q)) {
    const std::string pattern = search_pattern(*text);
    // The numbered ?1 stands twice in the text but is bound once, unlike the plain placeholders of
    // active_account_page. Among several matches the first by name wins. This step is the last, so
    // its result is returned even when empty.
    return kind ? account_lookup_row(conn,
                                     "(turkish_lower(name) LIKE ?1 ESCAPE '\\' OR turkish_lower(code) LIKE ?1 ESCAPE '\\') AND account_type = ?2 "
                                     "ORDER BY name ASC LIMIT 1",
                                     pattern, *kind)
                : account_lookup_row(
                      conn, "(turkish_lower(name) LIKE ?1 ESCAPE '\\' OR turkish_lower(code) LIKE ?1 ESCAPE '\\') ORDER BY name ASC LIMIT 1",
                      pattern);
  }
  // Reached when no search text was given and the keys that were given, if any, found nothing.
  return std::optional<AccountRow>{};
}

// An inactive account comes back as none here, although account_exists would report it as
// existing.
db::DbResult<std::optional<AccountRow>> find_active_account(db::Connection& conn, const std::string& id) {
  return account_lookup_row(conn, "id = ?1 LIMIT 1", id);
}

// The type is not normalized as in account_type_filter: "customer" in small letters selects no
// filter and lists both types.
std::string account_list_sql(bool include_inactive, const std::optional<std::string>& account_type) {
  std::string sql(kAccountColumns);
  // Only the two stored words select a filter, compared exactly; the
  // caller's text never reaches the statement.
  if (account_type && *account_type == "CUSTOMER") {
    sql += "account_type = 'CUSTOMER' AND ";
  } else if (account_type && *account_type == "SUPPLIER") {
    sql += "account_type = 'SUPPLIER' AND ";
  }
  // 1=1 completes the WHERE, or the AND after a type filter, when inactive accounts are wanted
  // too.
  sql += include_inactive ? "1=1" : "is_active = 1";
  sql += " ORDER BY name ASC";
  return sql;
}

db::DbResult<std::vector<AccountRow>> pooled_account_list(const db::DbState& db, bool include_inactive,
                                                          std::optional<std::string> account_type) {
  const std::string sql = account_list_sql(include_inactive, account_type);
  // The callback borrows sql from this frame, so it has to run before the function returns.
  return pooled(db, [&](db::Connection& c) { return query_list(c, sql, account_row); });
}

// Rows come oldest first, with the creation time ordering entries of the same date, so
// balance_after can be read downwards. An id without transactions gives an empty list, not an
// error.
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

db::DbResult<std::vector<CashBankAccountRow>> cash_bank_accounts_default_first(db::Connection& conn,
                                                                            const std::optional<std::string>& kind) {
  constexpr std::string_view kColumns =
      "SELECT id, account_type, code, name, currency, balance, is_default FROM cash_bank_accounts ";
  // Function-local statics are built once, on first use, and their initialization is thread-safe,
  // so later calls share the same text.
  static const std::string every = std::string(kColumns) + "ORDER BY is_default DESC, code ASC";
  static const std::string of_kind = std::string(kColumns) + "WHERE account_type = ?1 ORDER BY is_default DESC, code ASC";
  if (kind) {
    std::string t = platform::normalize_kind(*kind);
    // A kind outside these three falls through to the full list. The value is still bound as a
    // parameter, not written into the SQL.
    if (t == "POS" || t == "CASH" || t == "BANK") return query_list(conn, of_kind, cash_bank_account_row, t);
  }
  return query_list(conn, every, cash_bank_account_row);
}

// SUM over an empty table is NULL, so the two sums need COALESCE to read as 0; COUNT gives 0 by
// itself.
db::DbResult<MoneyTotals> money_totals(db::Connection& conn) {
  MoneyTotals t;
  // A total whose statement fails is an error, never a figure of 0.
  t.balance = TRY(query_row(conn, "SELECT COALESCE(SUM(balance), 0) FROM cash_bank_accounts", integer_column));
  t.accounts = TRY(query_row(conn, "SELECT COUNT(*) FROM cash_bank_accounts", integer_column));
  t.expenses = TRY(query_row(conn, "SELECT COALESCE(SUM(amount), 0) FROM expenses", integer_column));
  return t;
}

db::DbResult<std::vector<CashBankAccountRow>> pooled_cash_bank_accounts(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) { return list_cash_bank_accounts_query(c); });
}

// No request gives 200; 0 or -5 becomes 1, and 9000 becomes 5000.
std::int64_t effective_expense_limit(std::optional<std::int64_t> requested) {
  if (!requested) return kDefaultExpenseLimit;
  return std::clamp<std::int64_t>(*requested, 1, kMaxExpenseLimit);
}

// Serves list_expenses_query and search_expenses, which write their SELECTs separately; both must
// keep these nine columns in this order.
db::DbResult<ExpenseRow> expense_list_row(const Row& r) {
  using E = ExpenseRow;
  return read_columns(r, &E::id, &E::category_id, &E::category_name, &E::cash_bank_account_id, &E::account_name,
                         &E::amount, &E::expense_date, &E::receipt_no, &E::description);
}

db::DbResult<std::vector<ExpenseRow>> list_expenses_query(db::Connection& conn,
                                                          const std::optional<std::string>& account_id,
                                                          std::optional<std::int64_t> limit) {
  const std::int64_t n = effective_expense_limit(limit);
  // A missing account id and one of blanks mean the same: expenses of all accounts.
  const std::string account = account_id ? platform::trim(*account_id) : std::string();
  if (account.empty()) {
    static const std::string sql = std::string(kExpenseColumns) + std::string(kExpenseOrder) + "LIMIT ?1";
    return query_list(conn, sql, expense_list_row, n);
  }
  // The account takes ?1 here and moves the limit to ?2, so the arguments below follow that order.
  static const std::string sql = std::string(kExpenseColumns) + "WHERE e.cash_bank_account_id = ?1 " +
                                 std::string(kExpenseOrder) + "LIMIT ?2";
  return query_list(conn, sql, expense_list_row, account, n);
}

// The sum and count cover every expense that matches, while limit cuts only the rows: 300 matches
// with a limit of 50 give a count of 300 and 50 rows. The limit is bound as the caller gives it,
// without the range of effective_expense_limit.
db::DbResult<ExpenseSearch> search_expenses(db::Connection& conn, const ExpenseFilter& filter, std::int64_t limit) {
  constexpr std::string_view kJoins =
      "FROM expenses e LEFT JOIN expense_categories ec ON e.category_id = ec.id "
      "LEFT JOIN cash_bank_accounts cb ON e.cash_bank_account_id = cb.id ";
  std::string where;
  BoundValues params;
  // The first condition opens the WHERE and later ones join with AND. With no filter the text
  // stays empty and the statements remain valid. Each call must be followed by as many parameters
  // as the condition has placeholders.
  const auto add = [&](std::string_view condition) {
    where += where.empty() ? "WHERE " : " AND ";
    where += condition;
  };
  if (auto t = platform::trimmed_or_none(filter.account_id)) {
    add("e.cash_bank_account_id = ?");
    params.emplace_back(std::move(*t));
  }
  if (auto t = platform::trimmed_or_none(filter.category_id)) {
    add("e.category_id = ?");
    // An exact category id takes precedence; the looser category text below is then ignored.
    params.emplace_back(std::move(*t));
  } else if (auto c = platform::trimmed_or_none(filter.category)) {
    add("(turkish_lower(ec.name) LIKE ? ESCAPE '\\' OR ec.id = ?)");
    // The pattern is made before the next line moves the text away; swapping the two would build
    // it from a moved-from string. The same word may thus match part of a name or a whole id.
    params.emplace_back(search_pattern(*c));
    params.emplace_back(std::move(*c));
  }
  if (auto t = platform::trimmed_or_none(filter.q)) {
    add("(turkish_lower(e.description) LIKE ? ESCAPE '\\' OR turkish_lower(e.receipt_no) LIKE ? ESCAPE '\\' OR turkish_lower(ec.name) LIKE ? ESCAPE '\\')");
    const std::string pattern = search_pattern(*t);
    for (int i = 0; i < 3; ++i) params.emplace_back(pattern);
  }
  // Both date bounds are inclusive, and either may be given alone.
  if (filter.start) {
    add("e.expense_date >= ?");
    params.emplace_back(*filter.start);
  }
  if (filter.end) {
    add("e.expense_date <= ?");
    params.emplace_back(*filter.end);
  }
  ExpenseSearch out;
  {
    // The joins are needed even for the totals, because the condition may name ec. An aggregate
    // without GROUP BY gives one row even when nothing matches, so a search without hits reports 0
    // and 0.
    auto stmt = TRY(prepare_one(conn, "SELECT COALESCE(SUM(e.amount), 0), COUNT(e.id) " + std::string(kJoins) + where));
    TRY_VOID(bind_list(stmt, params));
    if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
    Row r(stmt);
    out.total_amount = TRY(r.integer(0));
    out.total_count = TRY(r.integer(1));
  }
  // The columns of expense_list_row, with the ids of what still exists.
  auto stmt = TRY(prepare_one(conn,
                              "SELECT e.id, COALESCE(ec.id, ''), COALESCE(ec.name, 'Genel Gider'), COALESCE(cb.id, ''), "
                              "COALESCE(cb.name, 'Kasa'), e.amount, e.expense_date, e.receipt_no, e.description " +
                                  std::string(kJoins) + where + " " + std::string(kExpenseOrder) + "LIMIT ?"));
  // Appended after the totals were read, as the last placeholder belongs to the row query alone.
  params.emplace_back(limit);
  TRY_VOID(bind_list(stmt, params));
  while (TRY(stmt.step())) out.rows.push_back(TRY(expense_list_row(Row(stmt))));
  return out;
}

// Blank ids and the limit's range are handled inside the query function, so pooled callers get the
// same defaults.
db::DbResult<std::vector<ExpenseRow>> pooled_expense_list(const db::DbState& db, std::optional<std::string> account_id,
                                                          std::optional<std::int64_t> limit) {
  return pooled(db, [&](db::Connection& c) { return list_expenses_query(c, account_id, limit); });
}

db::DbResult<std::vector<ExpenseCategoryRow>> list_expense_categories_query(db::Connection& conn) {
  return query_list(conn, "SELECT id, name, code FROM expense_categories ORDER BY id ASC", expense_category_row);
}

// Same rows as list_expense_categories_query but ordered by code, with the name deciding between
// equal codes.
db::DbResult<std::vector<ExpenseCategoryRow>> expense_categories_by_code(db::Connection& conn) {
  return query_list(conn, "SELECT id, name, code FROM expense_categories ORDER BY code ASC, name ASC",
                    expense_category_row);
}

db::DbResult<std::vector<ExpenseCategoryRow>> pooled_expense_categories(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) { return list_expense_categories_query(c); });
}

db::DbResult<std::vector<ChequeRow>> pooled_cheques(const db::DbState& db) {
  // The LEFT JOIN keeps cheques that have no account; all statuses are listed, the earliest due
  // date first.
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
