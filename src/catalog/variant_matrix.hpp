#pragma once
// Turning the filled cells of a colour-by-size matrix into variants, their
// barcodes and MATRIX_ENTRY movements; and the model list and matrix view.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/matrix_types.hpp"

namespace pelvaro::catalog {

[[nodiscard]] db::DbResult<BatchCreateVariantsResult> batch_upsert_matrix_variants(db::Connection& conn,
                                                                     const BatchCreateVariantsRequest& request);
[[nodiscard]] db::DbResult<BatchCreateVariantsResult> batch_create_matrix_variants(const db::DbState& db,
                                                                     const BatchCreateVariantsRequest& request);

[[nodiscard]] db::DbResult<std::vector<ProductModelSummary>> list_product_models(db::Connection& conn);
[[nodiscard]] db::DbResult<MatrixTemplateInfo> load_model_matrix(db::Connection& conn, const std::string& template_id);
[[nodiscard]] db::DbResult<std::vector<ProductModelSummary>> list_models_for_matrix(const db::DbState& db);
[[nodiscard]] db::DbResult<MatrixTemplateInfo> get_model_matrix(const db::DbState& db, const std::string& template_id);

// A product with variants ("VARIANT") is a textile model too: its model row,
// under the product's own id, with the card's code, name, sale price and VAT
// rate, written or brought in line inside the card's transaction, so that
// the matrix commands find it and the product's variants count as its stock.
// A code another model holds is refused in words. Other types write nothing.
[[nodiscard]] db::DbResult<void> keep_product_model(db::Connection& conn, std::string_view product_type,
                                                    const std::string& product_id, const std::string& code,
                                                    const std::string& name, std::int64_t sale_price,
                                                    std::int64_t vat_rate, std::int64_t now);

// Upper-cased, Turkish letters folded to ASCII, spaces as "-".
std::string matrix_color_code(const std::string& trimmed_color);
// Upper-cased, spaces as "-".
std::string matrix_size_code(const std::string& trimmed_size);

}  // namespace pelvaro::catalog
