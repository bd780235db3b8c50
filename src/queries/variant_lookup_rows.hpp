#pragma once
// The row reader of the till's barcode lookup: binds the scanned code to a
// statement its caller prepared, steps once and reads the thirteen columns of
// a cart item by name. No row is "Query returned no rows".
#include <string_view>

#include "db/statement.hpp"
#include "json/types/catalog_types.hpp"
#include "queries/row.hpp"

namespace pelvaro::queries {

// A cart item from a row that names its columns variant_id, template_id,
// model_code, product_name, brand, season, sku, barcode, attribute_values,
// tax_rate, cost_price, sale_price and stock_quantity.
[[nodiscard]] db::DbResult<CartVariantInfo> map_cart_variant_row(const Row& r);

// The catalog statement (a textile variant by barcode or SKU), with the
// generic model's id, whose variants may stand in for simple products.
[[nodiscard]] db::DbResult<CartVariantInfo> variant_lookup_catalog_row(db::Statement& stmt, std::string_view code,
                                                                     std::string_view generic_model_id);
// The fallback statement over the simple products.
[[nodiscard]] db::DbResult<CartVariantInfo> variant_lookup_flat_row(db::Statement& stmt, std::string_view code);

}  // namespace pelvaro::queries
