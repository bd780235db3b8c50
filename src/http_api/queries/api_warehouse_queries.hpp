#pragma once
// Warehouses and categories as the local API shows them, and the rule that
// turns a request's warehouse text into a warehouse id.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http_api/queries/api_pool.hpp"
#include "json/json.hpp"

#include "db/connection.hpp"
#include "db/db_state.hpp"

namespace pelvaro::http_api {

struct WarehouseItem {
  std::string id;
  std::string branch_id;
  std::string code;
  std::string name;
  bool is_default = false;
  bool is_active = true;
};

struct CategoryItem {
  std::string id;
  std::string name;
  std::optional<std::string> parent_id;
  std::int64_t product_count = 0;
};

struct CategoryListQuery {
  std::optional<std::string> q;
  std::optional<std::string> parent_id;
};

json::ObjectBuilder warehouse_to_json(const WarehouseItem& item);
json::ObjectBuilder category_to_json(const CategoryItem& item);

// Active warehouses, the default first, then by code.
[[nodiscard]] db::DbResult<std::vector<WarehouseItem>> query_api_active_warehouses(db::Connection& conn);
// One active warehouse whose id or code is the trimmed text, or none; a row
// that cannot be read is the error.
[[nodiscard]] db::DbResult<std::optional<WarehouseItem>> get_api_warehouse(db::Connection& conn, std::string_view text);
// The id a request's warehouse text designates: "default" (any letter case)
// or "1" is the default warehouse, anything else an id or a code. Blank text
// and no match give none; a failing statement is an error, not a miss.
[[nodiscard]] db::DbResult<std::optional<std::string>> resolve_api_warehouse_id(db::Connection& conn, std::string_view text);
// Categories by name with the number of their own active products.
[[nodiscard]] db::DbResult<std::vector<CategoryItem>> query_api_categories(db::Connection& conn, const std::optional<std::string>& q,
                                                             const std::optional<std::string>& parent_id);

[[nodiscard]] db::DbResult<std::vector<WarehouseItem>> api_pooled_warehouses(ApiReads& reads);
[[nodiscard]] db::DbResult<std::optional<WarehouseItem>> api_pooled_warehouse(ApiReads& reads, std::string text);
[[nodiscard]] db::DbResult<std::vector<CategoryItem>> api_pooled_categories(ApiReads& reads, const CategoryListQuery& query);

}  // namespace pelvaro::http_api
