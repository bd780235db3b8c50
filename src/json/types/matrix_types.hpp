#pragma once
// The colour-by-size matrix of a textile model: the batch that creates or
// restocks variants from grid cells, its answer, and the model and variant
// summaries of the matrix view.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace pelvaro {

// One cell of the grid. Colour and size are trimmed by the command; a cell
// with either blank is passed over.
struct MatrixVariantInput {
  std::string color;
  std::string size;
  std::int64_t quantity = 0;  // pieces added (any sign; 0 writes no movement)
  std::optional<std::int64_t> cost_price_kurus;      // none: 40 % of the base price
  std::optional<std::int64_t> price_override_kurus;  // none: the model's base price applies
  std::optional<std::string> custom_sku;             // none: derived from model code, colour, size
  std::optional<std::string> custom_barcode;         // none: an in-store code is made
  friend bool operator==(const MatrixVariantInput&, const MatrixVariantInput&) = default;
};

// The `request` of batch_create_matrix_variants.
struct BatchCreateVariantsRequest {
  std::string template_id;
  std::vector<MatrixVariantInput> variants;  // processed in order; may be empty
  friend bool operator==(const BatchCreateVariantsRequest&, const BatchCreateVariantsRequest&) = default;
};

// One model (list_models_for_matrix; inside MatrixTemplateInfo with both
// counts 0).
struct ProductModelSummary {
  std::string id;
  std::string model_code;
  std::string name;
  std::optional<std::string> brand;
  std::optional<std::string> season;
  std::int64_t base_price = 0;  // kuruş
  std::int64_t tax_rate = 0;    // basis points
  std::int64_t variant_count = 0;
  std::int64_t total_stock = 0;
  friend bool operator==(const ProductModelSummary&, const ProductModelSummary&) = default;
};

// One variant; barcode, colour and size are empty texts when unknown.
struct MatrixVariantSummary {
  std::string variant_id;
  std::string sku;
  std::string barcode;
  std::string color;
  std::string size;
  std::int64_t stock_quantity = 0;
  friend bool operator==(const MatrixVariantSummary&, const MatrixVariantSummary&) = default;
};

// The answer of get_model_matrix.
struct MatrixTemplateInfo {
  ProductModelSummary template_;  // key "template"
  std::vector<MatrixVariantSummary> existing_variants;
  std::vector<std::string> available_colors;  // distinct, non-empty, ascending bytes
  std::vector<std::string> available_sizes;   // likewise
  friend bool operator==(const MatrixTemplateInfo&, const MatrixTemplateInfo&) = default;
};

// The answer of batch_create_matrix_variants.
struct BatchCreateVariantsResult {
  bool success = true;
  std::uint64_t total_processed = 0;  // == updated_variants.size()
  std::int64_t total_stock_added = 0;
  double duration_ms = 0;
  std::vector<MatrixVariantSummary> updated_variants;
  friend bool operator==(const BatchCreateVariantsResult&, const BatchCreateVariantsResult&) = default;
};

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct Record<MatrixVariantInput> {
  using T = MatrixVariantInput;
  static constexpr std::string_view name = "MatrixVariantInput";
  static constexpr auto fields = std::tuple{
      field("color", &T::color),
      field("size", &T::size),
      field("quantity", &T::quantity),
      field("cost_price_kurus", &T::cost_price_kurus),
      field("price_override_kurus", &T::price_override_kurus),
      field("custom_sku", &T::custom_sku),
      field("custom_barcode", &T::custom_barcode),
  };
};

template <>
struct Record<BatchCreateVariantsRequest> {
  using T = BatchCreateVariantsRequest;
  static constexpr std::string_view name = "BatchCreateVariantsRequest";
  static constexpr auto fields = std::tuple{
      field("template_id", &T::template_id),
      field("variants", &T::variants),
  };
};

template <>
struct Record<ProductModelSummary> {
  using T = ProductModelSummary;
  static constexpr std::string_view name = "ProductModelSummary";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("model_code", &T::model_code),
      field("name", &T::name),
      field("brand", &T::brand),
      field("season", &T::season),
      field("base_price", &T::base_price),
      field("tax_rate", &T::tax_rate),
      field("variant_count", &T::variant_count),
      field("total_stock", &T::total_stock),
  };
};

template <>
struct Record<MatrixVariantSummary> {
  using T = MatrixVariantSummary;
  static constexpr std::string_view name = "MatrixVariantSummary";
  static constexpr auto fields = std::tuple{
      field("variant_id", &T::variant_id),
      field("sku", &T::sku),
      field("barcode", &T::barcode),
      field("color", &T::color),
      field("size", &T::size),
      field("stock_quantity", &T::stock_quantity),
  };
};

template <>
struct Record<MatrixTemplateInfo> {
  using T = MatrixTemplateInfo;
  static constexpr std::string_view name = "MatrixTemplateInfo";
  static constexpr auto fields = std::tuple{
      field("template", &T::template_),
      field("existing_variants", &T::existing_variants),
      field("available_colors", &T::available_colors),
      field("available_sizes", &T::available_sizes),
  };
};

template <>
struct Record<BatchCreateVariantsResult> {
  using T = BatchCreateVariantsResult;
  static constexpr std::string_view name = "BatchCreateVariantsResult";
  static constexpr auto fields = std::tuple{
      field("success", &T::success),
      field("total_processed", &T::total_processed),
      field("total_stock_added", &T::total_stock_added),
      field("duration_ms", &T::duration_ms),
      field("updated_variants", &T::updated_variants),
  };
};

}  // namespace pelvaro::json
