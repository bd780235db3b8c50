#pragma once
// The data routes of the local API. Each runs the handler-level access check
// first, then one pooled read, and answers 200 with its JSON body, a refusal
// of its own, or 500 with the database error.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_api/local_api_state.hpp"

namespace pelvaro::http_api {

ApiResponse http_list_units(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_warehouses(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_get_warehouse(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_categories(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_products(const LocalApiState& state, const RouteRequest& req);

ApiResponse http_warehouse_stock_lookup(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_get_warehouse_product(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_batch_stock_get(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_batch_stock_post(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_accounts(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_lookup_account(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_get_account(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_invoices(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_get_invoice(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_finance_accounts(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_expenses(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_list_expense_categories(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_financial_summary(const LocalApiState& state, const RouteRequest& req);
ApiResponse http_vat_summary(const LocalApiState& state, const RouteRequest& req);

// Split at ",", pieces trimmed, empty ones dropped, order and repeats kept.
std::vector<std::string> split_comma_list(std::string_view text);

// 404 {"error":"WAREHOUSE_NOT_FOUND","message":"{text} ID veya kodlu depo bulunamadı."}
ApiResponse warehouse_not_found_response(std::string_view text);
// 404 {"error":"Warehouse Not Found","message":...,"warehouse_id": the text}
// of the stock and batch routes.
ApiResponse stock_warehouse_not_found_response(std::string_view warehouse_id);

// A flag given loosely: true, the integer 1, or a text whose lower-case form
// is "1", "yes" or "true"; everything else (absent included) is false.
bool read_lenient_flag(const json::Value* value);
bool read_lenient_flag(const std::optional<std::string>& query_value);

}  // namespace pelvaro::http_api
