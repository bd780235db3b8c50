#pragma once
// Simple products: the payloads that create, import and change a product,
// the product list row, the bulk import's answer, and the sellable item a
// barcode lookup finds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace pelvaro {

// erp_create_product, and each element of erp_bulk_create_products.
// `id` and `warehouse_id` may be left off the array form (then none), which
// is why an empty array is refused at position 1.
struct CreateProductPayload {
  std::optional<std::string> id;  // none or blank: a new product, id generated
  std::string product_type;       // "SIMPLE" or "VARIANT"
  std::string code;               // blank: generated
  std::string name;
  std::optional<std::string> category_id;
  std::optional<std::string> brand_id;
  std::string unit_id;
  std::int64_t vat_rate = 0;        // basis points
  std::int64_t purchase_price = 0;  // kuruş
  std::int64_t sale_price = 0;      // kuruş
  double min_stock_level = 0;
  std::vector<std::string> barcodes;  // empty: one barcode is generated
  std::optional<double> initial_stock;       // none: 0
  std::optional<std::string> warehouse_id;   // none or blank: the default warehouse
  friend bool operator==(const CreateProductPayload&, const CreateProductPayload&) = default;
};

// erp_update_product. `barcodes` replaces the stored list; `current_stock`,
// when given, sets the stock at `warehouse_id` (none: stock untouched).
struct UpdateProductPayload {
  std::string id;
  std::string product_type;
  std::string code;
  std::string name;
  std::optional<std::string> category_id;
  std::optional<std::string> brand_id;
  std::string unit_id;
  std::int64_t vat_rate = 0;
  std::int64_t purchase_price = 0;
  std::int64_t sale_price = 0;
  double min_stock_level = 0;
  std::vector<std::string> barcodes;
  std::optional<double> current_stock;
  std::optional<std::string> warehouse_id;
  // The card's `updated_at` when the form read it: a card changed since is
  // not written over.
  std::optional<std::int64_t> expected_updated_at;
  friend bool operator==(const UpdateProductPayload&, const UpdateProductPayload&) = default;
};

// One row of erp_list_products.
struct ProductListRow {
  std::string id;
  std::string product_type;
  std::string code;
  std::string name;
  std::optional<std::string> category_id;
  std::optional<std::string> category_name;
  std::optional<std::string> brand_id;
  std::optional<std::string> brand_name;
  std::string unit_id;
  std::optional<std::string> unit_code;
  std::int64_t vat_rate = 0;
  std::int64_t purchase_price = 0;
  std::int64_t sale_price = 0;
  double min_stock_level = 0;
  bool has_variants = false;
  bool is_active = true;
  double total_stock = 0;              // over all warehouses, or the one asked for
  std::optional<std::string> barcode;  // one of the product's barcodes
  std::int64_t created_at = 0;
  std::optional<std::int64_t> updated_at;
  friend bool operator==(const ProductListRow&, const ProductListRow&) = default;
};

// One refused row of erp_bulk_create_products, as data: its place in the
// list sent (from 1), the payload key it was refused for (none when the row
// as a whole was refused by the database) and the reason in words.
struct BulkRowRefusal {
  std::uint64_t row = 0;
  std::optional<std::string> field;
  std::string text;
  friend bool operator==(const BulkRowRefusal&, const BulkRowRefusal&) = default;
};

// One page of erp_list_products (asked with an offset): the rows from the
// offset and how many match.
struct ProductListPage {
  std::uint64_t total = 0;
  std::vector<ProductListRow> rows;
  friend bool operator==(const ProductListPage&, const ProductListPage&) = default;
};

// The answer of erp_bulk_create_products.
struct BulkCreateResult {
  std::uint64_t success_count = 0;  // == created_ids.size()
  std::vector<std::string> created_ids;
  std::vector<std::string> errors;  // one message per refused payload
  std::vector<BulkRowRefusal> refused;  // the same refusals, one per entry of errors, in order
  friend bool operator==(const BulkCreateResult&, const BulkCreateResult&) = default;
};

// The progress of erp_bulk_create_products, told after each chunk.
struct ImportProgressEvent {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  friend bool operator==(const ImportProgressEvent&, const ImportProgressEvent&) = default;
};

// What lookup_barcode finds: a variant of a model, or a simple product in
// the same shape (ids the product's, season "Genel", attributes "{}").
struct CartVariantInfo {
  std::string variant_id;
  std::string template_id;
  std::string model_code;
  std::string product_name;
  std::optional<std::string> brand;
  std::optional<std::string> season;
  std::string sku;
  std::string barcode;
  std::string attribute_values;  // a JSON object as text
  std::int64_t tax_rate = 0;
  std::int64_t cost_price = 0;
  std::int64_t sale_price = 0;
  std::int64_t stock_quantity = 0;
  friend bool operator==(const CartVariantInfo&, const CartVariantInfo&) = default;
};

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct Record<CreateProductPayload> {
  using T = CreateProductPayload;
  static constexpr std::string_view name = "CreateProductPayload";
  static constexpr auto fields = std::tuple{
      field("id", &T::id).defaulted(),
      field("product_type", &T::product_type),
      field("code", &T::code),
      field("name", &T::name),
      field("category_id", &T::category_id),
      field("brand_id", &T::brand_id),
      field("unit_id", &T::unit_id),
      field("vat_rate", &T::vat_rate),
      field("purchase_price", &T::purchase_price),
      field("sale_price", &T::sale_price),
      field("min_stock_level", &T::min_stock_level),
      field("barcodes", &T::barcodes),
      field("initial_stock", &T::initial_stock),
      field("warehouse_id", &T::warehouse_id).defaulted(),
  };
};

template <>
struct Record<UpdateProductPayload> {
  using T = UpdateProductPayload;
  static constexpr std::string_view name = "UpdateProductPayload";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("product_type", &T::product_type),
      field("code", &T::code),
      field("name", &T::name),
      field("category_id", &T::category_id),
      field("brand_id", &T::brand_id),
      field("unit_id", &T::unit_id),
      field("vat_rate", &T::vat_rate),
      field("purchase_price", &T::purchase_price),
      field("sale_price", &T::sale_price),
      field("min_stock_level", &T::min_stock_level),
      field("barcodes", &T::barcodes),
      field("current_stock", &T::current_stock),
      field("warehouse_id", &T::warehouse_id).defaulted(),
      field("expected_updated_at", &T::expected_updated_at).defaulted(),
  };
};

template <>
struct Record<ProductListRow> {
  using T = ProductListRow;
  static constexpr std::string_view name = "ProductListRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("product_type", &T::product_type),
      field("code", &T::code),
      field("name", &T::name),
      field("category_id", &T::category_id),
      field("category_name", &T::category_name),
      field("brand_id", &T::brand_id),
      field("brand_name", &T::brand_name),
      field("unit_id", &T::unit_id),
      field("unit_code", &T::unit_code),
      field("vat_rate", &T::vat_rate),
      field("purchase_price", &T::purchase_price),
      field("sale_price", &T::sale_price),
      field("min_stock_level", &T::min_stock_level),
      field("has_variants", &T::has_variants),
      field("is_active", &T::is_active),
      field("total_stock", &T::total_stock),
      field("barcode", &T::barcode),
      field("created_at", &T::created_at),
      field("updated_at", &T::updated_at),
  };
};

template <>
struct Record<ProductListPage> {
  using T = ProductListPage;
  static constexpr std::string_view name = "ProductListPage";
  static constexpr auto fields = std::tuple{
      field("total", &T::total),
      field("rows", &T::rows),
  };
};

template <>
struct Record<ImportProgressEvent> {
  using T = ImportProgressEvent;
  static constexpr std::string_view name = "ImportProgressEvent";
  static constexpr auto fields = std::tuple{
      field("done", &T::done),
      field("total", &T::total),
  };
};

template <>
struct Record<BulkRowRefusal> {
  using T = BulkRowRefusal;
  static constexpr std::string_view name = "BulkRowRefusal";
  static constexpr auto fields = std::tuple{
      field("row", &T::row),
      field("field", &T::field),
      field("text", &T::text),
  };
};

template <>
struct Record<BulkCreateResult> {
  using T = BulkCreateResult;
  static constexpr std::string_view name = "BulkCreateResult";
  static constexpr auto fields = std::tuple{
      field("success_count", &T::success_count),
      field("created_ids", &T::created_ids),
      field("errors", &T::errors),
      field("refused", &T::refused),
  };
};

template <>
struct Record<CartVariantInfo> {
  using T = CartVariantInfo;
  static constexpr std::string_view name = "CartVariantInfo";
  static constexpr auto fields = std::tuple{
      field("variant_id", &T::variant_id),
      field("template_id", &T::template_id),
      field("model_code", &T::model_code),
      field("product_name", &T::product_name),
      field("brand", &T::brand),
      field("season", &T::season),
      field("sku", &T::sku),
      field("barcode", &T::barcode),
      field("attribute_values", &T::attribute_values),
      field("tax_rate", &T::tax_rate),
      field("cost_price", &T::cost_price),
      field("sale_price", &T::sale_price),
      field("stock_quantity", &T::stock_quantity),
  };
};

}  // namespace pelvaro::json
