/*
 * Answers the product list: it reads and checks every query parameter, passes the access check,
 * fills one request with defaults and normalised paging, and runs the pooled query. The result is
 * sent as one page of items with its limit, page number and total.
 */
#include "http_api/access_checks.hpp"
#include "http_api/paging.hpp"
#include "http_api/queries/api_product_query.hpp"
#include "http_api/query_params.hpp"
#include "http_api/routes.hpp"

namespace pelvaro::http_api {

ApiResponse http_list_products(const LocalApiState& state, const RouteRequest& req) {
  ProductListRequest request;
  auto q = query_text(req.http, "q");
  if (!q) return q.error();
  auto category_id = query_text(req.http, "category_id");
  if (!category_id) return category_id.error();
  auto warehouse_id = query_text(req.http, "warehouse_id");
  if (!warehouse_id) return warehouse_id.error();
  auto in_stock = query_bool(req.http, "in_stock");
  if (!in_stock) return in_stock.error();
  auto is_active = query_bool(req.http, "is_active");
  if (!is_active) return is_active.error();
  auto page = query_u64(req.http, "page");
  if (!page) return page.error();
  auto limit = query_u64(req.http, "limit");
  if (!limit) return limit.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;

  request.q = std::move(*q);
  request.category_id = std::move(*category_id);
  request.warehouse_id = std::move(*warehouse_id);
  // Left out, in_stock becomes false and is_active becomes true, so a plain listing asks for
  // active products whatever their stock; is_active=false has to be sent explicitly.
  request.in_stock = in_stock->value_or(false);
  request.is_active = is_active->value_or(true);
  const Paging paging = normalise_paging(*page, *limit);
  request.page = paging.page;
  request.limit = paging.limit;

  auto outcome = api_pooled_products(*state.reads, request);
  if (!outcome) return db_error_response(outcome.error());
  // A successful read can still carry a ready-made refusal instead of a page, so this is tested
  // before the page is taken out.
  if (auto* refusal = std::get_if<ApiResponse>(&*outcome)) return *refusal;
  auto& result = std::get<queries::ProductPage>(*outcome);
  json::ObjectBuilder body;
  body.set_raw("data", json_array(result.items, product_item_to_json));
  // These are the normalised figures the query ran with, not the raw parameters.
  body.set("limit", request.limit);
  body.set("page", request.page);
  body.set("total", result.total);
  return json_response(200, body);
}

}  // namespace pelvaro::http_api
