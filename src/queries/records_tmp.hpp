/*
 * Plain records for units, categories, warehouses, stock lines, listed products and cart variants,
 * without behaviour of their own; an optional member tells an absent value from an empty string or
 * 0.
 */
#pragma once
// TEMPORARY stand-ins until the record types land.
#include <cstdint>
#include <optional>
#include <string>

namespace pelvaro {
struct UnitRow { std::string id, name, code; };
struct CategoryRow { std::string id, name; std::optional<std::string> parent_id; };
// Both flags start false, so a record filled without them is neither default nor active.
struct WarehouseRow { std::string id, branch_id, code, name; bool is_default = false, is_active = false; };
struct WarehouseStockRow {
  std::string id, warehouse_id; std::optional<std::string> warehouse_name;
  std::string product_id, product_code, product_name; double quantity = 0; std::string unit_code;
};
struct ProductListRow {
  std::string id, product_type, code, name;
  std::optional<std::string> category_id, category_name, brand_id, brand_name;
  std::string unit_id; std::optional<std::string> unit_code;
  std::int64_t vat_rate = 0, purchase_price = 0, sale_price = 0;
  double min_stock_level = 0; bool has_variants = false, is_active = false; double total_stock = 0;
  std::optional<std::string> barcode; std::int64_t created_at = 0; std::optional<std::int64_t> updated_at;
};
// stock_quantity is whole here, while the stock records above hold doubles: assigning 2.5 would
// keep 2.
struct CartVariantInfo {
  std::string variant_id, template_id, model_code, product_name;
  std::optional<std::string> brand, season;
  std::string sku, barcode, attribute_values;
  std::int64_t tax_rate = 0, cost_price = 0, sale_price = 0, stock_quantity = 0;
};
}
