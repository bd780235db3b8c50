#pragma once
// One page of the product catalog as the local API lists it: prices in lira,
// the VAT rate also in percent, the first barcode as the primary one.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "http_api/api_response.hpp"
#include "http_api/queries/api_pool.hpp"
#include "json/json.hpp"
#include "queries/product_page_query.hpp"

namespace pelvaro::http_api {

struct ProductListRequest {
  std::optional<std::string> warehouse_id;
  std::optional<std::string> q;
  std::optional<std::string> category_id;
  std::uint64_t page = 1;
  std::uint64_t limit = 50;
  bool in_stock = false;
  bool is_active = true;
};

json::ObjectBuilder product_item_to_json(const queries::ProductPageRow& item);

// The page, a 404 refusal for a warehouse that does not resolve, or the error.
using ProductsOutcome = std::expected<std::variant<queries::ProductPage, ApiResponse>, db::DbError>;
[[nodiscard]] ProductsOutcome api_pooled_products(ApiReads& reads, const ProductListRequest& request);

}  // namespace pelvaro::http_api
