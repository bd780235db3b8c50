#pragma once
// The catalog's reading commands: the back-office product list, units and
// categories. None of them checks or changes its arguments; the reads decide
// what a warehouse text means.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/catalog_types.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::catalog {

// erp_list_products: includeInactive absent means false. The answer is
// written straight from the rows (json/types: ProductListRow); asked with a
// limit, one page of them (ProductListPage) for the category and search.
[[nodiscard]] db::DbResult<json::RawJson> list_products(const db::DbState& db, std::optional<bool> include_inactive,
                                                        std::optional<std::string> warehouse_id,
                                                        std::optional<std::uint64_t> limit,
                                                        std::optional<std::uint64_t> offset,
                                                        std::optional<std::string> category_id,
                                                        std::optional<std::string> search);
// erp_list_units
[[nodiscard]] db::DbResult<std::vector<UnitRow>> list_units(const db::DbState& db);
// erp_list_categories
[[nodiscard]] db::DbResult<std::vector<CategoryRow>> list_categories(const db::DbState& db);
// erp_list_product_barcodes: every barcode of one product, the listed one first.
[[nodiscard]] db::DbResult<std::vector<std::string>> list_product_barcodes(const db::DbState& db, std::string product_id);

}  // namespace pelvaro::catalog
