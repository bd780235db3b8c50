#pragma once
// Pooled reads behind the catalog's listing commands, and the two list
// helpers of product creation and the variant matrix.
#include <set>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::queries {

// Every unit, by name (byte order).
[[nodiscard]] db::DbResult<std::vector<UnitRow>> pooled_units(const db::DbState& db);
// Every category as one flat list by name; parent_id as stored.
[[nodiscard]] db::DbResult<std::vector<CategoryRow>> pooled_categories(const db::DbState& db);
// Every barcode of one product or variant, oldest first (the first is the
// one the product list shows).
[[nodiscard]] db::DbResult<std::vector<std::string>> pooled_product_barcodes(const db::DbState& db, std::string product_id);

// The barcodes of a new product: each trimmed of Unicode white space, blank
// ones dropped, input order and duplicates kept.
std::vector<std::string> collect_trimmed_barcodes(const std::vector<std::string>& barcodes);
// The colours or sizes of one model as a list, in ascending byte order.
std::vector<std::string> collect_matrix_values(std::set<std::string> values);

}  // namespace pelvaro::queries
