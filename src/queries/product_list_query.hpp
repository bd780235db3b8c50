#pragma once
// The back-office product list: every simple product with its category,
// brand and unit, one barcode, and its stock over all warehouses or one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// What a page of the list asks for beside the scope: a category (none for
// every one), a search (the name, the code or the barcode, Turkish letters
// folded, any case), and `limit` rows from `offset` in the list's order.
struct ProductListAsk {
  std::optional<std::string> category_id;
  std::optional<std::string> search;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
  // With a search: its matches counted up to one past this many at most.
  std::optional<std::uint64_t> count_cap;
};

// One page of the list: the page's rows alone are read (through the list
// order's index); a search keeps those the product search matches, and its
// total stops at count_cap + 1 when a cap is asked.
[[nodiscard]] db::DbResult<ProductListPage> product_list_page(db::Connection& c, std::optional<std::string> warehouse,
                                                              bool include_inactive, const ProductListAsk& ask);

// A page's statement for one scope (?1 the warehouse, ?2 the limit, ?3 the
// offset, ?4 1 for active products only, ?5 the category or NULL).
// With `search` (a condition on p whose parameters are anonymous, so they
// follow ?5), only the matching products.
std::string product_page_sql(bool every_warehouse, std::string_view search = {});

// The statement for one scope: every warehouse (no parameter) or one
// warehouse (?1), with or without the inactive products.
std::string product_list_sql(bool every_warehouse, bool include_inactive);

// The till's list of what can be sold: active simple products and the
// variants of the textile models (product_type "VARIANT": the variant's id,
// its SKU as the code, the model's name with colour and size, the model's
// VAT rate and brand, the variant's price and stock), each as a product
// list row. Every word of the search must be found, folded as
// search_pattern folds, in the name, code, category or brand of a product
// (a model's name, code, brand, the variant's SKU, colour or size), or in
// one of its barcodes. A category keeps to its products (models have none).
// Newest first, then by name; at most `limit` rows (1 to 200).
struct SellableFilter {
  std::optional<std::string> search;
  std::optional<std::string> category_id;
  std::optional<std::string> warehouse;
  std::uint64_t limit = 35;
  std::string generic_model_id;  // the model whose stand-ins are left out
};
inline constexpr std::uint64_t kSellableMaxLimit = 200;
[[nodiscard]] db::DbResult<json::RawJson> pooled_sellable_list_json(const db::DbState& db, const SellableFilter& filter);

// One row of the product list statement (20 columns; created_at is column
// 16, before total_stock, barcode and updated_at). An updated_at that is not
// an integer reads as none.
[[nodiscard]] db::DbResult<ProductListRow> map_product_list_row(const Row& r);

}  // namespace pelvaro::queries
