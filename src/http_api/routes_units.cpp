/*
 * Answers the unit list: after the access check it reads the units through the pool and sends them
 * as a plain list without paging.
 */
#include "http_api/access_checks.hpp"
#include "http_api/queries/api_units_query.hpp"
#include "http_api/routes.hpp"

namespace pelvaro::http_api {

ApiResponse http_list_units(const LocalApiState& state, const RouteRequest& req) {
  if (auto refusal = check_local_api_access(req.http.headers)) return *refusal;
  auto units = api_pooled_units(*state.reads);
  if (!units) return db_error_response(units.error());
  return json_response(200, plain_list(*units, serialize_unit_item));
}

}  // namespace pelvaro::http_api
