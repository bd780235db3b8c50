#pragma once
// The data routes of the local API. Each runs the handler-level access check
// first, then one pooled read, and answers 200 with its JSON body, a refusal
// of its own, or 500 with the database error.
#include <string_view>

#include "http_api/local_api_state.hpp"

namespace pelvaro::http_api {

ApiResponse http_list_units(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_warehouses(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_get_warehouse(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_categories(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_products(const LocalApiState& state, const RouteRequest& req);

// 404 {"error":"WAREHOUSE_NOT_FOUND","message":"{text} ID veya kodlu depo bulunamadı."}
ApiResponse warehouse_not_found_response(std::string_view text);

}  // namespace pelvaro::http_api
