/*
 * Reads a cart item by column name, so statements of different shape can fill the same record if
 * they alias their columns alike. Both lookups leave binding, the single step and the missing-row
 * error to row_of, and neither resets nor finalizes the caller's statement.
 */
#include "queries/variant_lookup_rows.hpp"

#include "db/try.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

db::DbResult<CartVariantInfo> map_cart_variant_row(const Row& r) {
  CartVariantInfo v;
  v.variant_id = TRY(r.text("variant_id"));
  v.template_id = TRY(r.text("template_id"));
  v.model_code = TRY(r.text("model_code"));
  v.product_name = TRY(r.text("product_name"));
  v.brand = TRY(r.opt_text("brand"));
  v.season = TRY(r.opt_text("season"));
  v.sku = TRY(r.text("sku"));
  v.barcode = TRY(r.text("barcode"));
  v.attribute_values = TRY(r.text("attribute_values"));
  v.tax_rate = TRY(r.integer("tax_rate"));
  v.cost_price = TRY(r.integer("cost_price"));
  v.sale_price = TRY(r.integer("sale_price"));
  v.stock_quantity = TRY(r.integer("stock_quantity"));
  return v;
}

// The argument order sets the numbering: code is ?1 and the generic model's id ?2.
db::DbResult<CartVariantInfo> variant_lookup_catalog_row(db::Statement& stmt, std::string_view code,
                                                         std::string_view generic_model_id) {
  return row_of(stmt, map_cart_variant_row, code, generic_model_id);
}

// Binds one value only; a statement with a second parameter fails the count check before it is
// stepped.
db::DbResult<CartVariantInfo> variant_lookup_flat_row(db::Statement& stmt, std::string_view code) {
  return row_of(stmt, map_cart_variant_row, code);
}

}  // namespace pelvaro::queries
