/*
 * Answers the invoice list and the single-invoice request. Both handlers pass the access check
 * before the database is read, and turn a failed read into a database error response. The list
 * resolves its warehouse filter and fetches the page on one leased connection, so a filter that
 * names an unknown warehouse ends in a 404 instead of an empty page.
 */
#include <fmt/format.h>

#include "db/try.hpp"
#include "http_api/access_checks.hpp"
#include "http_api/paging.hpp"
#include "http_api/queries/api_dates.hpp"
#include "http_api/queries/api_invoice_queries.hpp"
#include "http_api/queries/api_pool.hpp"
#include "http_api/queries/api_warehouse_queries.hpp"
#include "http_api/query_params.hpp"
#include "http_api/routes.hpp"
#include "platform/text.hpp"

namespace pelvaro::http_api {

namespace {

[[nodiscard]] db::DbResult<ApiResponse> api_pooled_invoices(ApiReads& reads, queries::InvoicePageFilter filter,
                                                            const Paging& paging) {
  return api_pooled_lease(reads, [&](ApiConnection& conn) -> db::DbResult<ApiResponse> {
    if (filter.warehouse_id) {
      auto resolved = TRY(queries::resolve_warehouse_id(conn.get(), *filter.warehouse_id));
      if (!resolved) return warehouse_not_found_response(*filter.warehouse_id);
      // The page query gets the resolved ID in place of the text the client sent. The filter is a
      // by-value parameter, so it can be rewritten here.
      filter.warehouse_id = std::move(*resolved);
    }
    auto page = TRY(queries::invoice_page(conn.get(), filter, clamp_to_i64(paging.limit),
                                          page_offset(paging.page, paging.limit)));
    return json_response(200, invoice_list_to_json(page, paging.page, paging.limit));
  });
}

}  // namespace

ApiResponse http_list_invoices(const LocalApiState& state, const RouteRequest& req) {
  queries::InvoicePageFilter filter;
  std::optional<std::string> start_date, end_date;
  // The braced list deduces a single pair type, so every target must be an optional string. The
  // first parameter that cannot be read ends the request with its own error response.
  for (auto [key, target] : {std::pair{"type", &filter.type}, std::pair{"q", &filter.q},
                             std::pair{"warehouse_id", &filter.warehouse_id},
                             std::pair{"account_id", &filter.account_id}, std::pair{"start_date", &start_date},
                             std::pair{"end_date", &end_date}}) {
    auto value = query_text(req.http, key);
    if (!value) return value.error();
    *target = std::move(*value);
  }
  auto page = query_u64(req.http, "page");
  if (!page) return page.error();
  auto limit = query_u64(req.http, "limit");
  if (!limit) return limit.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  // An absent date leaves its side of the range as the filter was constructed.
  if (start_date) filter.start = parse_api_date_bound(*start_date, DateBound::Start);
  if (end_date) filter.end = parse_api_date_bound(*end_date, DateBound::End);
  auto outcome = api_pooled_invoices(*state.reads, std::move(filter), normalise_paging(*page, *limit));
  if (!outcome) return db_error_response(outcome.error());
  return std::move(*outcome);
}

ApiResponse http_get_invoice(const LocalApiState& state, const RouteRequest& req) {
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  const std::string id = platform::trim(req.params.at(0));
  auto found = api_pooled(*state.reads, [&](db::Connection& c) { return queries::find_invoice_document(c, id); });
  if (!found) return db_error_response(found.error());
  // Two layers: the outer result fails on a database error, while an empty inner optional means
  // that no invoice matched and gives the 404.
  if (!*found) {
    return error_response(404, "INVOICE_NOT_FOUND", fmt::format("{} numaralı veya ID'li fatura bulunamadı.", id));
  }
  auto body = invoice_detail_to_json(**found);
  if (!body) return db_error_response(body.error());
  return json_response(200, *body);
}

}  // namespace pelvaro::http_api
