/*
 * Runs the warehouse and category reads on leased API connections and turns their rows into JSON
 * objects. Each read is one call into the shared queries inside api_pooled, which supplies the
 * connection and the busy error.
 */
#include "http_api/queries/api_warehouse_queries.hpp"

namespace pelvaro::http_api {

json::ObjectBuilder warehouse_to_json(const WarehouseRow& item) {
  json::ObjectBuilder o;
  o.set("id", item.id);
  o.set("branch_id", item.branch_id);
  o.set("code", item.code);
  o.set("name", item.name);
  o.set("is_default", item.is_default);
  o.set("is_active", item.is_active);
  return o;
}

json::ObjectBuilder category_to_json(const queries::CategoryProductCount& item) {
  json::ObjectBuilder o;
  o.set("id", item.category.id);
  o.set("name", item.category.name);
  o.set("parent_id", item.category.parent_id);
  o.set("product_count", item.product_count);
  return o;
}

db::DbResult<std::vector<WarehouseRow>> api_pooled_warehouses(ApiReads& reads) {
  return api_pooled(reads,
                    [](db::Connection& c) { return queries::list_active_warehouses(c, queries::WarehouseOrder::DefaultFirst); });
}

db::DbResult<std::optional<WarehouseRow>> api_pooled_warehouse(ApiReads& reads, std::string text) {
  // The lambda may capture text by reference because api_pooled runs it before returning. A
  // warehouse that is not found is an empty optional in a successful result, so callers must check
  // both levels.
  return api_pooled(reads, [&](db::Connection& c) { return queries::find_active_warehouse(c, text); });
}

db::DbResult<std::vector<queries::CategoryProductCount>> api_pooled_categories(ApiReads& reads,
                                                                               const CategoryListQuery& query) {
  return api_pooled(reads, [&](db::Connection& c) { return queries::list_categories_with_counts(c, query.q, query.parent_id); });
}

}  // namespace pelvaro::http_api
