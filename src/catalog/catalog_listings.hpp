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
// written straight from the rows (json/types: ProductListRow). Asked with an
// offset, one page of them (ProductListPage) for the category and search, at
// most limit rows. Asked with a search or a limit but no offset, the answer
// is instead the till's list of what can be sold
// (queries::pooled_sellable_list_json): simple products and textile variants
// whose text holds every word of the search, at most limit rows (35 when
// absent, at most 200), of the category when one is given; includeInactive
// does not apply there. A page's countCap counts a search's matches up to one
// past it: a total above the cap says "more than the cap" (the page shows
// "N+"), so a word most products share is not counted through.
[[nodiscard]] db::DbResult<json::RawJson> list_products(const db::DbState& db, std::optional<bool> include_inactive,
                                                        std::optional<std::string> warehouse_id,
                                                        std::optional<std::string> search,
                                                        std::optional<std::uint64_t> limit,
                                                        std::optional<std::string> category_id,
                                                        std::optional<std::uint64_t> offset,
                                                        std::optional<std::uint64_t> count_cap = std::nullopt);
// erp_list_units
[[nodiscard]] db::DbResult<std::vector<UnitRow>> list_units(const db::DbState& db);
// erp_list_categories
[[nodiscard]] db::DbResult<std::vector<CategoryRow>> list_categories(const db::DbState& db);
// erp_list_product_barcodes: every barcode of one product, the listed one first.
[[nodiscard]] db::DbResult<std::vector<std::string>> list_product_barcodes(const db::DbState& db, std::string product_id);

}  // namespace pelvaro::catalog
