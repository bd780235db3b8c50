#include "http_api/queries/api_finance_queries.hpp"

#include "db/try.hpp"
#include "platform/money_text.hpp"
#include "http_api/queries/search_pattern.hpp"
#include "http_api/api_response.hpp"
#include "http_api/paging.hpp"
#include "http_api/queries/api_dates.hpp"
#include "http_api/queries/bound_values.hpp"
#include "http_api/query_params.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::http_api {

namespace {



json::ObjectBuilder finance_account_json(const FinanceAccountItem& a) {
  json::ObjectBuilder o;
  o.set("id", a.id);
  o.set("code", a.code);
  o.set("name", a.name);
  o.set("type", a.type);
  o.set("balance", a.balance);
  o.set("currency", a.currency);
  o.set("is_default", a.is_default);
  o.set("is_active", a.is_active);
  return o;
}

json::ObjectBuilder expense_json(const ExpenseItem& e) {
  json::ObjectBuilder o;
  o.set("id", e.id);
  o.set("date", e.date);
  o.set("category", e.category);
  o.set("category_id", e.category_id);
  o.set("account_name", e.account_name);
  o.set("account_id", e.account_id);
  o.set("document_no", e.document_no);
  o.set("description", e.description);
  o.set("amount", e.amount);
  return o;
}

constexpr std::string_view kExpenseJoins =
    "FROM expenses e\n"
    "LEFT JOIN expense_categories ec ON e.category_id = ec.id\n"
    "LEFT JOIN cash_bank_accounts cb ON e.cash_bank_account_id = cb.id\n";

}  // namespace

std::string finance_accounts_to_json(const FinanceAccountsResponse& r) {
  json::ObjectBuilder o;
  o.set("total_balance", r.total_balance);
  o.set("total_accounts_count", r.total_accounts_count);
  o.set("total_expenses_amount", r.total_expenses_amount);
  o.set_raw("data", json_array(r.data, finance_account_json));
  return o.to_json();
}

std::string expense_list_to_json(const ExpenseListResponse& r) {
  json::ObjectBuilder o;
  o.set("filtered_total", r.filtered_total);
  o.set("total_count", r.total_count);
  o.set_raw("data", json_array(r.data, expense_json));
  return o.to_json();
}

json::ObjectBuilder expense_category_to_json(const ExpenseCategoryItem& c) {
  json::ObjectBuilder o;
  o.set("id", c.id);
  o.set("name", c.name);
  o.set("code", c.code);
  return o;
}

db::DbResult<FinanceAccountsResponse> query_api_finance_accounts(db::Connection& conn,
                                                                 const std::optional<std::string>& type) {
  FinanceAccountsResponse out;
  // A total whose statement fails is an error, never a figure of 0.
  out.total_balance =
      platform::lira_number(TRY(queries::query_row(conn, "SELECT COALESCE(SUM(balance), 0) FROM cash_bank_accounts",
                                  queries::integer_column)));
  const std::int64_t count =
      TRY(queries::query_row(conn, "SELECT COUNT(*) FROM cash_bank_accounts", queries::integer_column));
  out.total_accounts_count = count < 0 ? 0 : static_cast<std::uint64_t>(count);
  out.total_expenses_amount =
      platform::lira_number(TRY(queries::query_row(conn, "SELECT COALESCE(SUM(amount), 0) FROM expenses", queries::integer_column)));

  std::optional<std::string> kind;
  if (type) {
    std::string t = platform::normalize_kind(*type);
    if (t == "POS" || t == "CASH" || t == "BANK") kind = std::move(t);
  }
  std::string sql = "SELECT id, code, name, account_type, balance, currency, is_default FROM cash_bank_accounts";
  if (kind) sql += " WHERE account_type = ?1";
  sql += " ORDER BY is_default DESC, code ASC";
  auto map = [](const queries::Row& r) -> db::DbResult<FinanceAccountItem> {
    FinanceAccountItem a;
    a.id = TRY(r.text(0));
    a.code = TRY(r.text(1));
    a.name = TRY(r.text(2));
    a.type = TRY(r.text(3));
    a.balance = platform::lira_number(TRY(r.integer(4)));
    a.currency = TRY(r.text(5));
    auto is_default = r.integer(6);
    a.is_default = is_default && *is_default == 1;
    return a;
  };
  out.data = kind ? TRY(queries::query_list(conn, sql, map, *kind)) : TRY(queries::query_list(conn, sql, map));
  return out;
}

db::DbResult<ExpenseListResponse> query_api_expenses(db::Connection& conn, const ExpenseFilter& filter) {
  std::uint64_t limit = filter.limit.value_or(200);
  if (limit == 0) limit = 1;
  if (limit >= 1000) limit = 1000;
  std::vector<std::string> conditions;
  BoundValues params;
  if (auto t = trimmed_or_none(filter.account_id)) {
    conditions.emplace_back("e.cash_bank_account_id = ?");
    params.emplace_back(std::move(*t));
  }
  if (auto t = trimmed_or_none(filter.category_id)) {
    conditions.emplace_back("e.category_id = ?");
    params.emplace_back(std::move(*t));
  } else if (auto c = trimmed_or_none(filter.category)) {
    conditions.emplace_back("(turkish_lower(ec.name) LIKE ? OR ec.id = ?)");
    params.emplace_back(search_pattern(*c));
    params.emplace_back(std::move(*c));
  }
  if (auto t = trimmed_or_none(filter.q)) {
    conditions.emplace_back("(turkish_lower(e.description) LIKE ? OR turkish_lower(e.receipt_no) LIKE ? OR turkish_lower(ec.name) LIKE ?)");
    const std::string pattern = search_pattern(*t);
    for (int i = 0; i < 3; ++i) params.emplace_back(pattern);
  }
  if (filter.start) {
    conditions.emplace_back("e.expense_date >= ?");
    params.emplace_back(*filter.start);
  }
  if (filter.end) {
    conditions.emplace_back("e.expense_date <= ?");
    params.emplace_back(*filter.end);
  }
  std::string where;
  for (std::size_t i = 0; i < conditions.size(); ++i) where += (i == 0 ? "WHERE " : " AND ") + conditions[i];

  ExpenseListResponse out;
  {
    auto stmt = TRY(queries::prepare_one(conn, "SELECT COALESCE(SUM(e.amount), 0), COUNT(e.id)\n" +
                                                   std::string(kExpenseJoins) + where));
    TRY_VOID(bind_list(stmt, params));
    if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
    queries::Row r(stmt);
    out.filtered_total = platform::lira_number(TRY(r.integer(0)));
    const std::int64_t n = TRY(r.integer(1));
    out.total_count = n < 0 ? 0 : static_cast<std::uint64_t>(n);
  }
  auto stmt = TRY(queries::prepare_one(
      conn,
      "SELECT e.id, e.expense_date, ec.id, COALESCE(ec.name, 'Genel Gider'),\ncb.id, COALESCE(cb.name, 'Kasa'),\n"
      "e.receipt_no, e.description, e.amount\n" +
          std::string(kExpenseJoins) + where + "\nORDER BY e.expense_date DESC, e.created_at DESC\nLIMIT ?"));
  params.emplace_back(clamp_to_i64(limit));
  TRY_VOID(bind_list(stmt, params));
  while (TRY(stmt.step())) {
    queries::Row r(stmt);
    ExpenseItem e;
    e.id = TRY(r.text(0));
    e.date = format_epoch_date_time(TRY(r.integer(1)));
    e.category_id = r.text(2).value_or(std::string());
    e.category = TRY(r.text(3));
    e.account_id = r.text(4).value_or(std::string());
    e.account_name = TRY(r.text(5));
    e.document_no = TRY(r.opt_text(6));
    e.description = TRY(r.opt_text(7));
    e.amount = platform::lira_number(TRY(r.integer(8)));
    out.data.push_back(std::move(e));
  }
  return out;
}

db::DbResult<std::vector<ExpenseCategoryItem>> query_api_expense_categories(db::Connection& conn) {
  return queries::query_list(conn, "SELECT id, name, code FROM expense_categories ORDER BY code ASC, name ASC",
                             [](const queries::Row& r) -> db::DbResult<ExpenseCategoryItem> {
                               ExpenseCategoryItem c;
                               c.id = TRY(r.text(0));
                               c.name = TRY(r.text(1));
                               c.code = TRY(r.opt_text(2));
                               return c;
                             });
}

}  // namespace pelvaro::http_api
