/*
 * Answers the warehouse list, one warehouse and the category list, and supplies the 404 for an
 * unknown warehouse that the invoice list uses as well. Each handler passes the access check
 * before its pooled read; a failed read becomes a database error response.
 */
#include <fmt/format.h>

#include "http_api/access_checks.hpp"
#include "http_api/queries/api_warehouse_queries.hpp"
#include "http_api/query_params.hpp"
#include "http_api/routes.hpp"
#include "platform/text.hpp"

namespace pelvaro::http_api {

ApiResponse warehouse_not_found_response(std::string_view text) {
  return error_response(404, "WAREHOUSE_NOT_FOUND", fmt::format("{} ID veya kodlu depo bulunamadı.", text));
}

ApiResponse http_list_warehouses(const LocalApiState& state, const RouteRequest& req) {
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  auto items = api_pooled_warehouses(*state.reads);
  if (!items) return db_error_response(items.error());
  return json_response(200, plain_list(*items, warehouse_to_json));
}

ApiResponse http_get_warehouse(const LocalApiState& state, const RouteRequest& req) {
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  // Trimmed once, so the lookup and the 404 text use the same identifier.
  const std::string id = platform::trim(req.params.at(0));
  auto item = api_pooled_warehouse(*state.reads, id);
  if (!item) return db_error_response(item.error());
  // The read succeeded but found no row, which is kept apart from the database error above.
  if (!*item) return warehouse_not_found_response(id);
  return json_response(200, warehouse_to_json(**item));
}

ApiResponse http_list_categories(const LocalApiState& state, const RouteRequest& req) {
  auto q = query_text(req.http, "q");
  if (!q) return q.error();
  auto parent_id = query_text(req.http, "parent_id");
  if (!parent_id) return parent_id.error();
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  // Both filters stay optional: a parameter that was not sent reaches the query as an empty
  // optional.
  auto items = api_pooled_categories(*state.reads, CategoryListQuery{std::move(*q), std::move(*parent_id)});
  if (!items) return db_error_response(items.error());
  return json_response(200, plain_list(*items, category_to_json));
}

}  // namespace pelvaro::http_api
