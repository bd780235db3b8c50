/*
 * Writes the money accounts, the expenses and the expense categories as JSON, and bounds how many
 * expenses a request may list. The two list functions take their totals ready-made from the query
 * results and do not add up the rows. Each row goes through its own builder by way of json_array,
 * whose finished text is put in with set_raw.
 */
#include "http_api/queries/api_finance_queries.hpp"

#include "http_api/api_response.hpp"
#include "http_api/queries/api_dates.hpp"
#include "platform/money_text.hpp"

namespace pelvaro::http_api {

namespace {

json::ObjectBuilder finance_account_json(const CashBankAccountRow& a) {
  json::ObjectBuilder o;
  o.set("id", a.id);
  o.set("code", a.code);
  o.set("name", a.name);
  o.set("type", a.account_type);
  o.set("balance", platform::lira_number(a.balance));
  o.set("currency", a.currency);
  o.set("is_default", a.is_default);
  // A fixed value; the row is not consulted for it.
  o.set("is_active", true);
  return o;
}

json::ObjectBuilder expense_json(const ExpenseRow& e) {
  json::ObjectBuilder o;
  o.set("id", e.id);
  o.set("date", format_epoch_date_time(e.expense_date));
  o.set("category", e.category_name);
  o.set("category_id", e.category_id);
  o.set("account_name", e.account_name);
  o.set("account_id", e.cash_bank_account_id);
  o.set("document_no", e.receipt_no);
  o.set("description", e.description);
  o.set("amount", platform::lira_number(e.amount));
  return o;
}

// Keeps a negative count from turning into a huge one: cast directly, -1 would become
// 18446744073709551615.
std::uint64_t not_negative(std::int64_t n) { return n < 0 ? 0 : static_cast<std::uint64_t>(n); }

}  // namespace

std::string finance_accounts_to_json(const queries::MoneyTotals& totals, const std::vector<CashBankAccountRow>& data) {
  json::ObjectBuilder o;
  o.set("total_balance", platform::lira_number(totals.balance));
  o.set("total_accounts_count", not_negative(totals.accounts));
  o.set("total_expenses_amount", platform::lira_number(totals.expenses));
  o.set_raw("data", json_array(data, finance_account_json));
  return o.to_json();
}

std::string expense_list_to_json(const queries::ExpenseSearch& r) {
  json::ObjectBuilder o;
  o.set("filtered_total", platform::lira_number(r.total_amount));
  o.set("total_count", not_negative(r.total_count));
  o.set_raw("data", json_array(r.rows, expense_json));
  return o.to_json();
}

json::ObjectBuilder expense_category_to_json(const ExpenseCategoryRow& c) {
  json::ObjectBuilder o;
  o.set("id", c.id);
  o.set("name", c.name);
  o.set("code", c.code);
  return o;
}

// Examples: none gives 200, 0 gives 1, 5000 gives 1000. The cap comes before the cast, so the
// value always fits the signed type.
std::int64_t api_expense_limit(std::optional<std::uint64_t> requested) {
  std::uint64_t limit = requested.value_or(200);
  if (limit == 0) limit = 1;
  if (limit >= 1000) limit = 1000;
  return static_cast<std::int64_t>(limit);
}

}  // namespace pelvaro::http_api
