#include "queries/catalog_lookups.hpp"

#include "queries/runner.hpp"

namespace pelvaro::queries {
namespace {
constexpr std::string_view kUnitExists = "SELECT EXISTS(SELECT 1 FROM units WHERE id = ?1)";
constexpr std::string_view kCategoryExists = "SELECT EXISTS(SELECT 1 FROM categories WHERE id = ?1)";
constexpr std::string_view kProductExists = "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1)";
constexpr std::string_view kProductInvoiced = "SELECT EXISTS(SELECT 1 FROM invoice_items WHERE product_id = ?1)";
constexpr std::string_view kProductSold = "SELECT EXISTS(SELECT 1 FROM sale_items WHERE variant_id = ?1)";

db::DbResult<std::string> default_warehouse(db::Connection& conn) {
  return or_default(query_row(conn, kDefaultWarehouseSql, text_column), kFallbackWarehouseId);
}
}  // namespace

db::DbResult<bool> create_product_unit_exists(db::Connection& conn, std::string_view unit_id) {
  return query_row(conn, kUnitExists, boolean_column, unit_id);
}

db::DbResult<bool> create_product_category_exists(db::Connection& conn, std::string_view category_id) {
  return query_row(conn, kCategoryExists, boolean_column, category_id);
}

db::DbResult<std::optional<std::string>> create_product_id_taken(db::Connection& conn, std::string_view product_id) {
  return or_absent(query_row(conn, "SELECT id FROM products WHERE id = ?1", text_column, product_id));
}

db::DbResult<std::optional<ProductCodeHolder>> create_product_code_row(db::Connection& conn, std::string_view code) {
  return or_absent(query_row(
      conn, "SELECT id, is_active FROM products WHERE code = ?1",
      [](const Row& r) -> db::DbResult<ProductCodeHolder> {
        auto id = r.text(0);
        if (!id) return std::unexpected(std::move(id).error());
        auto active = r.integer(1);
        if (!active) return std::unexpected(std::move(active).error());
        return ProductCodeHolder{std::move(*id), *active};
      },
      code));
}

db::DbResult<std::string> create_product_default_warehouse(db::Connection& conn) { return default_warehouse(conn); }
db::DbResult<std::string> bulk_create_default_warehouse(db::Connection& conn) { return default_warehouse(conn); }
db::DbResult<std::string> update_product_default_warehouse(db::Connection& conn) { return default_warehouse(conn); }
db::DbResult<std::string> reactivate_product_default_warehouse(db::Connection& conn) { return default_warehouse(conn); }

db::DbResult<bool> bulk_create_product_exists(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, kProductExists, boolean_column, product_id);
}

db::DbResult<bool> bulk_create_code_taken(db::Connection& conn, std::string_view code, std::string_view product_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM products WHERE code = ?1 AND id != ?2)", boolean_column, code,
                   product_id);
}

db::DbResult<bool> bulk_create_unit_exists(db::Connection& conn, std::string_view unit_id) {
  return query_row(conn, kUnitExists, boolean_column, unit_id);
}

db::DbResult<bool> bulk_create_category_exists(db::Connection& conn, std::string_view category_id) {
  return query_row(conn, kCategoryExists, boolean_column, category_id);
}

db::DbResult<bool> reactivate_product_stock_row_exists(db::Connection& conn, std::string_view warehouse_id,
                                                       std::string_view product_id) {
  return query_row(conn,
                   "SELECT EXISTS(SELECT 1 FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND "
                   "variant_id IS NULL)",
                   boolean_column, warehouse_id, product_id);
}

db::DbResult<bool> delete_product_invoiced(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, kProductInvoiced, boolean_column, product_id);
}

db::DbResult<bool> delete_product_sold(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, kProductSold, boolean_column, product_id);
}

db::DbResult<bool> bulk_delete_product_invoiced(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, kProductInvoiced, boolean_column, product_id);
}

db::DbResult<bool> bulk_delete_product_sold(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, kProductSold, boolean_column, product_id);
}

}  // namespace pelvaro::queries
