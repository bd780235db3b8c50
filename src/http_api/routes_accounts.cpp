/*
 * Answers the account listing, the account lookup and the single account by id. Query parameters
 * are read first where a route has them, and the first bad one ends the request with its own
 * refusal. The access check follows, then one pooled read, whose failure becomes the database
 * error response, and last the row or page is written as JSON.
 */
#include <fmt/format.h>

#include "http_api/access_checks.hpp"
#include "http_api/paging.hpp"
#include "http_api/queries/api_account_queries.hpp"
#include "http_api/queries/api_pool.hpp"
#include "http_api/query_params.hpp"
#include "http_api/routes.hpp"
#include "platform/text.hpp"
#include "queries/accounting_queries.hpp"

namespace pelvaro::http_api {

ApiResponse http_list_accounts(const LocalApiState& state, const RouteRequest& req) {
  auto type = query_text(req.http, "type");
  if (!type) return type.error();
  auto q = query_text(req.http, "q");
  if (!q) return q.error();
  auto page = query_u64(req.http, "page");
  if (!page) return page.error();
  auto limit = query_u64(req.http, "limit");
  if (!limit) return limit.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  // The normalised values drive the query and are also the ones echoed in the body, so a client
  // sees the page and limit really used rather than those it sent.
  const Paging paging = normalise_paging(*page, *limit);
  auto result = api_pooled(*state.reads, [&](db::Connection& c) {
    return queries::active_account_page(c, *type, *q, clamp_to_i64(paging.limit), page_offset(paging.page, paging.limit));
  });
  if (!result) return db_error_response(result.error());
  json::ObjectBuilder body;
  body.set_raw("data", json_array(result->items, account_to_json));
  body.set("limit", paging.limit);
  body.set("page", paging.page);
  body.set("total", result->total);
  return json_response(200, body);
}

ApiResponse http_lookup_account(const LocalApiState& state, const RouteRequest& req) {
  auto tax_no = query_text(req.http, "tax_no");
  if (!tax_no) return tax_no.error();
  auto code = query_text(req.http, "code");
  if (!code) return code.error();
  auto q = query_text(req.http, "q");
  if (!q) return q.error();
  auto type = query_text(req.http, "type");
  if (!type) return type.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  auto found = api_pooled(*state.reads, [&](db::Connection& c) { return queries::lookup_active_account(c, *tax_no, *code, *q, *type); });
  if (!found) return db_error_response(found.error());
  json::ObjectBuilder body;
  body.set("found", found->has_value());
  // `found` holds the read's outcome, `*found` the optional account and `**found` the account
  // itself. No match is still a 200, with "found" false and a null account, whereas
  // http_get_account answers 404.
  if (*found) {
    body.set("account", account_to_json(**found));
  } else {
    body.set_raw("account", "null");
  }
  return json_response(200, body);
}

ApiResponse http_get_account(const LocalApiState& state, const RouteRequest& req) {
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  // Parameter 0 is the route's "{id}", already percent-decoded by the router. The trimmed form is
  // used for the search and in the 404 message.
  const std::string id = platform::trim(req.params.at(0));
  auto found = api_pooled(*state.reads, [&](db::Connection& c) { return queries::find_active_account(c, id); });
  if (!found) return db_error_response(found.error());
  if (!*found) return error_response(404, "ACCOUNT_NOT_FOUND", fmt::format("{} ID'li cari bulunamadı.", id));
  return json_response(200, account_to_json(**found));
}

}  // namespace pelvaro::http_api
