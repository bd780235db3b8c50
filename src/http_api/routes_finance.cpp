/*
 * Answers the finance routes: cash and bank accounts, expenses, expense categories and the two
 * period reports. Handlers collect their query parameters before the access check and stop at the
 * first refusal, then make one pooled read and write its result as JSON. The two reports differ
 * only in the build and JSON functions they pass to a shared template, so a change to their
 * parameters or checks is made once there.
 */
#include "http_api/access_checks.hpp"
#include "http_api/queries/api_dates.hpp"
#include "http_api/queries/api_finance_queries.hpp"
#include "http_api/queries/api_pool.hpp"
#include "http_api/queries/api_report_queries.hpp"
#include "http_api/query_params.hpp"
#include "http_api/routes.hpp"
#include "platform/clock.hpp"
#include "db/try.hpp"

namespace pelvaro::http_api {

namespace {

// The three period texts of both reports; a repeated key is refused.
struct PeriodQuery {
  std::optional<std::string> period, start_date, end_date;
};

// The keys are read in the order listed, and the first refusal leaves through TRY as this
// function's error. Absent keys stay empty optionals; making sense of the three texts together is
// left to resolve_report_period.
[[nodiscard]] std::expected<PeriodQuery, ApiResponse> read_period_query(const HttpRequest& req) {
  PeriodQuery q;
  for (auto [key, target] : {std::pair{"period", &q.period}, std::pair{"start_date", &q.start_date},
                             std::pair{"end_date", &q.end_date}}) {
    auto value = TRY(query_text(req, key));
    *target = std::move(value);
  }
  return q;
}

// `build` runs inside the pooled read with the connection and the resolved period; `to_json` runs
// on its result afterwards. The period is fixed before the read, from a single reading of the
// clock, so all of a report's figures cover the same span.
template <class Build, class ToJson>
ApiResponse report(const LocalApiState& state, const RouteRequest& req, Build build, ToJson to_json) {
  auto query = read_period_query(req.http);
  if (!query) return query.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  const ReportPeriod period =
      resolve_report_period(query->period, query->start_date, query->end_date, platform::unix_now());
  auto result = api_pooled(*state.reads, [&](db::Connection& c) { return build(c, period); });
  if (!result) return db_error_response(result.error());
  return json_response(200, to_json(*result));
}

}  // namespace

ApiResponse http_finance_accounts(const LocalApiState& state, const RouteRequest& req) {
  auto type = query_text(req.http, "type");
  if (!type) return type.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  struct Accounts {
    queries::MoneyTotals totals;
    std::vector<CashBankAccountRow> data;
  };
  // Both reads run on the same connection, and the local struct carries their results out
  // together. The `type` parameter narrows the account list only; the totals are taken without it.
  auto result = api_pooled(*state.reads, [&](db::Connection& c) -> db::DbResult<Accounts> {
    auto totals = TRY(queries::money_totals(c));
    return Accounts{totals, TRY(queries::cash_bank_accounts_default_first(c, *type))};
  });
  if (!result) return db_error_response(result.error());
  return json_response(200, finance_accounts_to_json(result->totals, result->data));
}

ApiResponse http_list_expenses(const LocalApiState& state, const RouteRequest& req) {
  queries::ExpenseFilter filter;
  std::optional<std::string> start_date, end_date;
  // Each key is paired with the address of the optional it fills. The pairs form one list and so
  // need one type, which means a parameter that is not an optional string, such as `limit`, has to
  // be read separately.
  for (auto [key, target] :
       {std::pair{"account_id", &filter.account_id}, std::pair{"category_id", &filter.category_id},
        std::pair{"category", &filter.category}, std::pair{"q", &filter.q}, std::pair{"start_date", &start_date},
        std::pair{"end_date", &end_date}}) {
    auto value = query_text(req.http, key);
    if (!value) return value.error();
    *target = std::move(*value);
  }
  auto limit = query_u64(req.http, "limit");
  if (!limit) return limit.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  // The dates wait in local texts because the filter takes parsed bounds. Start and end are parsed
  // with different bound kinds, so the two must not be swapped. An absent date leaves its side of
  // the filter as it was.
  if (start_date) filter.start = parse_api_date_bound(*start_date, DateBound::Start);
  if (end_date) filter.end = parse_api_date_bound(*end_date, DateBound::End);
  // The limit goes through api_expense_limit, which also receives the empty optional when none was
  // given.
  auto result = api_pooled(*state.reads,
                           [&](db::Connection& c) { return queries::search_expenses(c, filter, api_expense_limit(*limit)); });
  if (!result) return db_error_response(result.error());
  return json_response(200, expense_list_to_json(*result));
}

ApiResponse http_list_expense_categories(const LocalApiState& state, const RouteRequest& req) {
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  auto result = api_pooled(*state.reads, [](db::Connection& c) { return queries::expense_categories_by_code(c); });
  if (!result) return db_error_response(result.error());
  return json_response(200, plain_list(*result, expense_category_to_json));
}

// Takes the same period parameters as the financial summary, through report().
ApiResponse http_vat_summary(const LocalApiState& state, const RouteRequest& req) {
  return report(state, req, build_vat_summary_report, vat_summary_to_json);
}

ApiResponse http_financial_summary(const LocalApiState& state, const RouteRequest& req) {
  return report(state, req, build_financial_summary_report, financial_summary_to_json);
}

}  // namespace pelvaro::http_api
