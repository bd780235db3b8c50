// The route table of the local API: every path with its method and handler,
// in the order the router tries them.
#include "http_api/router.hpp"
#include "http_api/routes.hpp"

namespace pelvaro::http_api {

namespace {
// Leaves `reads_database` at its default of true, so a route made here is queued unless the caller
// clears the flag.
Route get(std::vector<std::string> segments, RouteHandler handler) {
  return Route{"GET", std::move(segments), std::move(handler)};
}
}  // namespace

// Order matters where a literal and a parameter can match the same path, because the router takes
// the first fit. A new literal route must stand before a parameter route of the same length that
// would also take it.
std::vector<Route> local_api_routes() {
  std::vector<Route> routes;
  for (const char* name : {"health", "ping"}) {
    Route health = get({"api", "v1", name}, http_health);
    // Lets admission answer both names inline instead of queueing them behind database reads.
    health.reads_database = false;
    routes.push_back(std::move(health));
  }
  routes.push_back(get({"api", "v1", "warehouses"}, http_list_warehouses));
  routes.push_back(get({"api", "v1", "warehouses", "{id}"}, http_get_warehouse));
  routes.push_back(get({"api", "v1", "categories"}, http_list_categories));
  routes.push_back(get({"api", "v1", "units"}, http_list_units));
  routes.push_back(get({"api", "v1", "products"}, http_list_products));
  routes.push_back(get({"api", "v1", "warehouse", "{warehouse_id}", "stock"}, http_warehouse_stock_lookup));
  routes.push_back(
      get({"api", "v1", "warehouse", "{warehouse_id}", "products", "{identifier}"}, http_get_warehouse_product));
  routes.push_back(get({"api", "v1", "warehouse", "{warehouse_id}", "batch"}, http_batch_stock_get));
  // Shares its path with the GET route above; the method decides between them, and a method other
  // than GET, HEAD, POST or OPTIONS ends in 405.
  routes.push_back(Route{"POST", {"api", "v1", "warehouse", "{warehouse_id}", "batch"}, http_batch_stock_post});
  routes.push_back(get({"api", "v1", "accounts"}, http_list_accounts));
  // Must stay ahead of "{id}", or "/api/v1/accounts/lookup" would be served as the account whose
  // id is "lookup".
  routes.push_back(get({"api", "v1", "accounts", "lookup"}, http_lookup_account));
  routes.push_back(get({"api", "v1", "accounts", "{id}"}, http_get_account));
  routes.push_back(get({"api", "v1", "invoices"}, http_list_invoices));
  routes.push_back(get({"api", "v1", "invoices", "{id}"}, http_get_invoice));
  routes.push_back(get({"api", "v1", "finance", "accounts"}, http_finance_accounts));
  routes.push_back(get({"api", "v1", "finance", "expenses"}, http_list_expenses));
  routes.push_back(get({"api", "v1", "finance", "expense-categories"}, http_list_expense_categories));
  routes.push_back(get({"api", "v1", "reports", "financial-summary"}, http_financial_summary));
  routes.push_back(get({"api", "v1", "reports", "vat-summary"}, http_vat_summary));
  return routes;
}

}  // namespace pelvaro::http_api
