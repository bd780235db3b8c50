#pragma once
// Cash, bank and card-terminal accounts with the shop-wide totals, the
// expense list and the expense categories as the local API shows them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "json/json.hpp"

namespace pelvaro::http_api {

struct FinanceAccountItem {
  std::string id, code, name, type;
  double balance = 0;
  std::string currency;
  bool is_default = false;
  bool is_active = true;
};

struct FinanceAccountsResponse {
  double total_balance = 0;
  std::uint64_t total_accounts_count = 0;
  double total_expenses_amount = 0;
  std::vector<FinanceAccountItem> data;
};

struct ExpenseItem {
  std::string id, date, category, category_id, account_name, account_id;
  std::optional<std::string> document_no, description;
  double amount = 0;
};

struct ExpenseListResponse {
  double filtered_total = 0;
  std::uint64_t total_count = 0;
  std::vector<ExpenseItem> data;
};

struct ExpenseFilter {
  std::optional<std::int64_t> start, end;
  std::optional<std::uint64_t> limit;
  std::optional<std::string> account_id, category_id, category, q;
};

struct ExpenseCategoryItem {
  std::string id, name;
  std::optional<std::string> code;
};

std::string finance_accounts_to_json(const FinanceAccountsResponse& r);
std::string expense_list_to_json(const ExpenseListResponse& r);
json::ObjectBuilder expense_category_to_json(const ExpenseCategoryItem& c);

// Accounts by kind ("CASH", "BANK", "POS"; any other text lists all), the
// default first, then by code; the totals cover every account and expense.
[[nodiscard]] db::DbResult<FinanceAccountsResponse> query_api_finance_accounts(db::Connection& conn,
                                                                 const std::optional<std::string>& type);
// Newest first, at most `limit` (200 by default, 1 to 1000).
[[nodiscard]] db::DbResult<ExpenseListResponse> query_api_expenses(db::Connection& conn, const ExpenseFilter& filter);
[[nodiscard]] db::DbResult<std::vector<ExpenseCategoryItem>> query_api_expense_categories(db::Connection& conn);

}  // namespace pelvaro::http_api
