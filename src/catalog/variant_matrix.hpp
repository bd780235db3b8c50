#pragma once
// Turning the filled cells of a colour-by-size matrix into variants, their
// barcodes and MATRIX_ENTRY movements; and the model list and matrix view.
#include <string>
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

// Upper-cased, Turkish letters folded to ASCII, spaces as "-".
std::string matrix_color_code(const std::string& trimmed_color);
// Upper-cased, spaces as "-".
std::string matrix_size_code(const std::string& trimmed_size);

}  // namespace pelvaro::catalog
