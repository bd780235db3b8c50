#pragma once
// Cash, bank and card-terminal accounts with the shop-wide totals, the
// expense list and the expense categories as the local API shows them
// (amounts in lira).
#include <string>
#include <vector>

#include "json/json.hpp"
#include "json/types/accounting_types.hpp"
#include "queries/accounting_queries.hpp"

namespace pelvaro::http_api {

std::string finance_accounts_to_json(const queries::MoneyTotals& totals, const std::vector<CashBankAccountRow>& data);
std::string expense_list_to_json(const queries::ExpenseSearch& r);
json::ObjectBuilder expense_category_to_json(const ExpenseCategoryRow& c);

// The number of expenses listed: 200 when none was asked for, else the
// request within 1 to 1000.
std::int64_t api_expense_limit(std::optional<std::uint64_t> requested);

}  // namespace pelvaro::http_api
