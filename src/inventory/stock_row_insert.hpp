#pragma once
// The one place that adds a product-level stock row (no variant) to a
// warehouse. The row's id is drawn by the caller's form and drawn again when
// it meets a row that already has it; the one-row-per-warehouse-and-product
// rule still fails the insert as before.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace pelvaro::inventory {

struct NewStockRow {
  std::string_view warehouse_id;
  std::string_view product_id;
  double quantity = 0.0;
  std::int64_t updated_at = 0;
};

// A model's stock is its variants' pieces: no product-level stock row is
// written for it, and a road that would is refused with this text.
inline constexpr std::string_view kModelStockText =
    "Bu ürün bir model: stoğu beden/renk varyantlarında tutulur. Sayımı varyant başına girin "
    "(Sayım penceresi varyantları listeler) ya da stoğu Renk × Beden Matrisi'nden değiştirin";

// Validation with kModelStockText when the product is a model.
[[nodiscard]] db::DbResult<void> require_product_level_stock(db::Connection& conn, std::string_view product_id);

// The id forms of stock rows: "ws-{seconds}-{8 hex}" and "ws-{uuid}".
[[nodiscard]] std::string timed_stock_row_id(std::int64_t now);
[[nodiscard]] std::string random_stock_row_id();

// Inserts the row under an id from `draw_id`; answers the id written.
[[nodiscard]] db::DbResult<std::string> insert_stock_row(db::Connection& conn, const NewStockRow& row,
                                                         const std::function<std::string()>& draw_id);
// The same with "ws-{updated_at}-{8 hex}".
[[nodiscard]] db::DbResult<std::string> insert_timed_stock_row(db::Connection& conn, const NewStockRow& row);

}  // namespace pelvaro::inventory
