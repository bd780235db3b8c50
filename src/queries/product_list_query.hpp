#pragma once
// The back-office product list: every simple product with its category,
// brand and unit, one barcode, and its stock over all warehouses or one.
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/codec.hpp"
#include "json/types/catalog_types.hpp"
#include "queries/row.hpp"

namespace pelvaro::queries {

// Warehouse scope: none, blank, or exactly "ALL" after trimming sums every
// warehouse; any other text (trimmed) is the one warehouse whose stock
// counts. Without include_inactive only products whose is_active is 1.
// Newest created first, then by name.
[[nodiscard]] db::DbResult<std::vector<ProductListRow>> pooled_product_list(const db::DbState& db,
                                                                     std::optional<std::string> warehouse,
                                                                     bool include_inactive);

// The same list as its JSON answer, each row written out as it is read (the
// text to_json gives for the rows above), so a 100 000-product list never
// exists twice in memory.
[[nodiscard]] db::DbResult<json::RawJson> pooled_product_list_json(const db::DbState& db, std::optional<std::string> warehouse,
                                                     bool include_inactive);

// The statement for one scope: every warehouse (no parameter) or one
// warehouse (?1), with or without the inactive products.
std::string product_list_sql(bool every_warehouse, bool include_inactive);

// One row of the product list statement (20 columns; created_at is column
// 16, before total_stock, barcode and updated_at). An updated_at that is not
// an integer reads as none.
[[nodiscard]] db::DbResult<ProductListRow> map_product_list_row(const Row& r);

}  // namespace pelvaro::queries
