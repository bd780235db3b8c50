#pragma once
// The two reads behind the matrix screen: every textile model with its
// variant count and stock, and one model opened as a colour-by-size matrix.
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "json/types/matrix_types.hpp"

namespace pelvaro::catalog {

// Newest model first; a model without variants has both counts 0.
db::DbResult<std::vector<ProductModelSummary>> list_product_models(db::Connection& conn);
// The model (both counts 0), one line per variant and barcode, and the
// distinct non-empty colours ("Renk", else "color") and sizes ("Beden", else
// "size") of the variants in ascending byte order. An unknown id is
// "Query returned no rows".
db::DbResult<MatrixTemplateInfo> load_model_matrix(db::Connection& conn, std::string_view template_id);

// On a pooled read connection (list_models_for_matrix, get_model_matrix).
db::DbResult<std::vector<ProductModelSummary>> pooled_matrix_models(const db::DbState& db);
db::DbResult<MatrixTemplateInfo> pooled_model_matrix(const db::DbState& db, std::string template_id);

}  // namespace pelvaro::catalog
