#pragma once
// Reads behind the catalog's listing commands and the local API's unit and
// category routes, and the two list helpers of product creation and the
// variant matrix.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"
#include "queries/row.hpp"

namespace pelvaro::queries {

enum class UnitOrder : bool { ByName, ByCode };
// Every unit, by name or by code (byte order); the first unreadable row
// fails the list.
[[nodiscard]] db::DbResult<std::vector<UnitRow>> list_units(db::Connection& conn, UnitOrder order);
// Every unit, by name.
[[nodiscard]] db::DbResult<std::vector<UnitRow>> pooled_units(const db::DbState& db);

// The three columns id, name, parent_id.
[[nodiscard]] db::DbResult<CategoryRow> category_row(const Row& r);

// A category with the number of its own active products.
struct CategoryProductCount {
  CategoryRow category;
  std::int64_t product_count = 0;
};
// Categories by name; `q` (trimmed, blank for none) matches the name with
// Turkish letter case folded, `parent_id` (trimmed, blank for none) the
// parent.
[[nodiscard]] db::DbResult<std::vector<CategoryProductCount>> list_categories_with_counts(
    db::Connection& conn, const std::optional<std::string>& q, const std::optional<std::string>& parent_id);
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
