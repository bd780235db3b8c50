#pragma once
// Warehouses and categories as the local API shows them.
#include <optional>
#include <string>
#include <vector>

#include "http_api/queries/api_pool.hpp"
#include "json/json.hpp"
#include "queries/catalog_queries.hpp"
#include "queries/inventory_queries.hpp"

namespace pelvaro::http_api {

struct CategoryListQuery {
  std::optional<std::string> q;
  std::optional<std::string> parent_id;
};

json::ObjectBuilder warehouse_to_json(const WarehouseRow& item);
json::ObjectBuilder category_to_json(const queries::CategoryProductCount& item);

// Active warehouses, the default first, then by code.
[[nodiscard]] db::DbResult<std::vector<WarehouseRow>> api_pooled_warehouses(ApiReads& reads);
// One active warehouse whose id or code is the trimmed text, or none.
[[nodiscard]] db::DbResult<std::optional<WarehouseRow>> api_pooled_warehouse(ApiReads& reads, std::string text);
// Categories by name with the number of their own active products.
[[nodiscard]] db::DbResult<std::vector<queries::CategoryProductCount>> api_pooled_categories(
    ApiReads& reads, const CategoryListQuery& query);

}  // namespace pelvaro::http_api
