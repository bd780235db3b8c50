#pragma once
// Lookups on the product catalog: units, categories, products, their codes,
// barcodes, models and variants. See lookups.hpp for how failures come back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "queries/lookups.hpp"

namespace pelvaro::queries {

[[nodiscard]] db::DbResult<bool> unit_exists(db::Connection& conn, std::string_view unit_id);
[[nodiscard]] db::DbResult<bool> category_exists(db::Connection& conn, std::string_view category_id);
[[nodiscard]] db::DbResult<bool> product_exists(db::Connection& conn, std::string_view product_id);
// Whether the product is a textile model (a product with variants, or one
// whose variants name it as their model): its stock is its variants'.
// The product's `updated_at`; none when the product or the value is missing.
[[nodiscard]] db::DbResult<std::optional<std::int64_t>> product_updated_at(db::Connection& conn,
                                                                           std::string_view product_id);
[[nodiscard]] db::DbResult<bool> product_is_model(db::Connection& conn, std::string_view product_id);
[[nodiscard]] db::DbResult<bool> brand_exists(db::Connection& conn, std::string_view brand_id);
// A card's brand, when it names one, is a brand that exists: an unknown one
// is NotFound, "Marka bulunamadı: <id>".
[[nodiscard]] db::DbResult<void> require_known_brand(db::Connection& conn, const std::optional<std::string>& brand_id);

// The product that holds a stock code, with its active flag as stored.
struct ProductCodeHolder {
  std::string id;
  std::int64_t is_active = 0;
};
[[nodiscard]] db::DbResult<std::optional<ProductCodeHolder>> product_holding_code(db::Connection& conn,
                                                                                  std::string_view code);
// Whether a product other than `product_id` holds the code.
[[nodiscard]] db::DbResult<bool> code_held_by_other(db::Connection& conn, std::string_view code,
                                                    std::string_view product_id);

// Both questions of an import row in one read: whether a product has the
// id, and whether a product other than it holds the code.
struct IdAndCodeTaken {
  bool id = false;
  bool code = false;
};
[[nodiscard]] db::DbResult<IdAndCodeTaken> product_id_and_code_taken(db::Connection& conn, std::string_view product_id,
                                                                    std::string_view code);

// Whether an invoice line or a sale line names the product.
[[nodiscard]] db::DbResult<bool> product_invoiced(db::Connection& conn, std::string_view product_id);
[[nodiscard]] db::DbResult<bool> product_sold(db::Connection& conn, std::string_view product_id);
// Whether the product has history: sold, invoiced, moved between warehouses
// or counted (for a model, any of its variants sold, invoiced or moved).
[[nodiscard]] db::DbResult<bool> product_has_history(db::Connection& conn, std::string_view product_id);

[[nodiscard]] db::DbResult<bool> barcode_exists(db::Connection& conn, std::string_view barcode);
// One barcode of the variant (or product); none when it has none.
[[nodiscard]] db::DbResult<std::optional<std::string>> barcode_of_variant(db::Connection& conn,
                                                                         std::string_view variant_id);

// A model's code and base price; an unknown model is "Query returned no rows".
struct ModelCodePrice {
  std::string code;
  std::int64_t base_price = 0;
};
[[nodiscard]] db::DbResult<ModelCodePrice> model_code_and_price(db::Connection& conn, std::string_view template_id);

// The variant that has a SKU, with its stock.
struct VariantStockRow {
  std::string id;
  std::int64_t stock = 0;
};
[[nodiscard]] db::DbResult<std::optional<VariantStockRow>> variant_with_sku(db::Connection& conn,
                                                                           std::string_view sku);
// Whether the variant is one of the model's.
[[nodiscard]] db::DbResult<bool> variant_of_model(db::Connection& conn, std::string_view variant_id,
                                                  std::string_view model_id);
// What a sold item's document line names, read in one statement: whether
// the item is itself a product, the model of its variant when that model is
// a product, and the stock code it is known by on documents (its variant's
// SKU, else the code of the product it is; none when neither holds the id).
struct SoldItemRefs {
  bool is_product = false;
  std::optional<std::string> model_product;
  std::optional<std::string> code;
};
[[nodiscard]] db::DbResult<SoldItemRefs> sold_item_refs(db::Connection& conn, std::string_view variant_id);

}  // namespace pelvaro::queries
