#pragma once
// One page of the active (or inactive) products by name, with category,
// unit, barcodes and stock, and the number of all matches: the local API's
// product list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "queries/bound_values.hpp"
#include "queries/count_memo.hpp"

namespace pelvaro::queries {

// A product as the page reads it: prices in kuruş, the VAT rate in basis
// points. Numbers that cannot be read stand in as 1000 for the rate and 0
// for the others; a unit that cannot be read (none joined) as unit-adet /
// ADET / Adet.
struct ProductPageRow {
  std::string id;
  std::string code;
  std::string name;
  std::optional<std::string> category_id;
  std::optional<std::string> category_name;
  std::string unit_id = "unit-adet";
  std::string unit_code = "ADET";
  std::string unit_name = "Adet";
  std::int64_t vat_rate = 1000;
  std::int64_t purchase_price = 0;
  std::int64_t sale_price = 0;
  double min_stock_level = 0.0;
  std::vector<std::string> barcodes;  // oldest first
  double stock_quantity = 0.0;        // in the warehouse, else in every one; two decimals
  bool is_active = true;
};

struct ProductPage {
  std::uint64_t total = 0;
  std::vector<ProductPageRow> items;
};

struct ProductPageFilter {
  std::optional<std::string> q;            // name or code (Turkish case folded), or a barcode
  std::optional<std::string> category_id;  // trimmed; blank for none
  std::optional<std::string> warehouse_id; // an existing warehouse's id
  bool in_stock = false;
  bool is_active = true;
};

// What a text search adds to a statement over products `p`: the products
// whose name or code contains the term (Turkish case folded, i/ı/İ/I one
// letter) or one of whose barcodes contains it as typed, read through the
// kept search keys where the file keeps them, else by folding every name.
// A term found in a few products gathers them from the trigram indexes; one
// most products share (or too short for the indexes) is tested on each
// product as the statement comes to it, so that a page in the list's order
// reads about as many products as it shows.
// The fragment's parameters are anonymous ("?"), their values in order.
struct SearchCondition {
  std::string_view sql;
  BoundValues values;
};
[[nodiscard]] db::DbResult<SearchCondition> product_search_condition(db::Connection& conn, const std::string& term);

// Comma-separated barcodes: empty pieces skipped, the others trimmed.
std::vector<std::string> collect_barcode_list(std::string_view text);

// `limit` rows from `offset`, ordered by name (equal names by row order),
// and the number of all matches. The number is remembered in `memo` while
// the database does not change; a page past the middle is read from the end
// backwards, so the last pages cost what the first ones do.
[[nodiscard]] db::DbResult<ProductPage> product_page(db::Connection& conn, const ProductPageFilter& filter,
                                                     std::int64_t offset, std::uint64_t limit,
                                                     CountMemo* memo = nullptr);

}  // namespace pelvaro::queries
