#pragma once
// One page of the product catalog as the local API lists it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "http_api/queries/api_pool.hpp"
#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "http_api/api_response.hpp"

namespace pelvaro::http_api {

struct ProductItem {
  std::string id;
  std::string code;
  std::string name;
  std::optional<std::string> category_id;
  std::optional<std::string> category_name;
  std::string unit_id;
  std::string unit_code;
  std::string unit_name;
  std::int64_t vat_rate = 1000;
  double vat_percent = 10.0;
  double purchase_price = 0.0;
  double sale_price = 0.0;
  double min_stock_level = 0.0;
  std::optional<std::string> primary_barcode;
  std::vector<std::string> barcodes;
  double stock_quantity = 0.0;
  bool is_active = true;
};

struct ProductPage {
  std::uint64_t total = 0;
  std::vector<ProductItem> items;
};

struct ProductListRequest {
  std::optional<std::string> warehouse_id;
  std::optional<std::string> q;
  std::optional<std::string> category_id;
  std::uint64_t page = 1;
  std::uint64_t limit = 50;
  bool in_stock = false;
  bool is_active = true;
};

json::ObjectBuilder product_item_to_json(const ProductItem& item);

// Comma-separated barcodes: empty pieces skipped, the others trimmed.
std::vector<std::string> collect_barcode_list(std::string_view text);

// One page ordered by name (equal names by row order) and the number of all
// matches. The number is remembered in `memo` while the database does not
// change; a page past the middle is read from the end backwards, so the
// last pages cost what the first ones do.
[[nodiscard]] db::DbResult<ProductPage> query_api_products_page(db::Connection& conn, const std::optional<std::string>& q,
                                                  const std::optional<std::string>& category_id,
                                                  const std::optional<std::string>& warehouse_id, bool in_stock,
                                                  bool is_active, std::uint64_t page, std::uint64_t limit,
                                                  CountMemo* memo = nullptr);

// The page, a 404 refusal for a warehouse that does not resolve, or the error.
using ProductsOutcome = std::expected<std::variant<ProductPage, ApiResponse>, db::DbError>;
[[nodiscard]] ProductsOutcome api_pooled_products(ApiReads& reads, const ProductListRequest& request);

}  // namespace pelvaro::http_api
