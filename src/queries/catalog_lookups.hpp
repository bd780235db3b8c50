#pragma once
// Lookups of the product catalog's write jobs (create, bulk create, update,
// reactivate, delete). See lookups.hpp for how failures come back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "queries/lookups.hpp"

namespace pelvaro::queries {

// The product that already holds a stock code.
struct ProductCodeHolder {
  std::string id;
  std::int64_t is_active = 0;
};

db::DbResult<bool> create_product_unit_exists(db::Connection& conn, std::string_view unit_id);
db::DbResult<bool> create_product_category_exists(db::Connection& conn, std::string_view category_id);
db::DbResult<std::optional<std::string>> create_product_id_taken(db::Connection& conn, std::string_view product_id);
db::DbResult<std::optional<ProductCodeHolder>> create_product_code_row(db::Connection& conn, std::string_view code);
// The active default warehouse, "wh-01" when none is flagged.
db::DbResult<std::string> create_product_default_warehouse(db::Connection& conn);

db::DbResult<std::string> bulk_create_default_warehouse(db::Connection& conn);
db::DbResult<bool> bulk_create_product_exists(db::Connection& conn, std::string_view product_id);
db::DbResult<bool> bulk_create_code_taken(db::Connection& conn, std::string_view code, std::string_view product_id);
db::DbResult<bool> bulk_create_unit_exists(db::Connection& conn, std::string_view unit_id);
db::DbResult<bool> bulk_create_category_exists(db::Connection& conn, std::string_view category_id);

db::DbResult<std::string> update_product_default_warehouse(db::Connection& conn);

db::DbResult<std::string> reactivate_product_default_warehouse(db::Connection& conn);
// A product-level stock row (no variant) of the product in the warehouse.
db::DbResult<bool> reactivate_product_stock_row_exists(db::Connection& conn, std::string_view warehouse_id,
                                                       std::string_view product_id);

db::DbResult<bool> delete_product_invoiced(db::Connection& conn, std::string_view product_id);
db::DbResult<bool> delete_product_sold(db::Connection& conn, std::string_view product_id);
db::DbResult<bool> bulk_delete_product_invoiced(db::Connection& conn, std::string_view product_id);
db::DbResult<bool> bulk_delete_product_sold(db::Connection& conn, std::string_view product_id);

}  // namespace pelvaro::queries
