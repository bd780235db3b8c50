#pragma once
// Lookups on warehouses, their stock rows and the variants' stock movements.
// See lookups.hpp for how failures come back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "queries/lookups.hpp"

namespace pelvaro::queries {

// The active warehouse flagged as the default; "Query returned no rows" when
// none is (callers fall back on kFallbackWarehouseId with or_default).
[[nodiscard]] db::DbResult<std::string> default_warehouse_id(db::Connection& conn);
// The first active warehouse, the default one first, else the oldest;
// "Query returned no rows" when none is active.
[[nodiscard]] db::DbResult<std::string> first_active_warehouse_id(db::Connection& conn);

// The warehouse a write goes to: `given`, trimmed, when it is not blank (an
// unknown one, and with `active_only` a deactivated one, is NotFound,
// "Depo bulunamadı: <id>"); else the default warehouse, or
// kFallbackWarehouseId when none is flagged.
[[nodiscard]] db::DbResult<std::string> given_or_default_warehouse(db::Connection& conn,
                                                                   const std::optional<std::string>& given,
                                                                   bool active_only = false);

[[nodiscard]] db::DbResult<bool> stock_count_exists(db::Connection& conn, std::string_view count_id);
[[nodiscard]] db::DbResult<bool> warehouse_exists(db::Connection& conn, std::string_view warehouse_id);
[[nodiscard]] db::DbResult<bool> warehouse_is_active(db::Connection& conn, std::string_view warehouse_id);
// True only when the stored flag is exactly 1; an unknown warehouse is
// "Query returned no rows".
[[nodiscard]] db::DbResult<bool> warehouse_is_default(db::Connection& conn, std::string_view warehouse_id);
// Any stock row of the warehouse with a quantity other than 0.
[[nodiscard]] db::DbResult<bool> warehouse_has_stock(db::Connection& conn, std::string_view warehouse_id);

// Product-level (no variant) stock of the product in the warehouse; 0.0
// without a row.
[[nodiscard]] db::DbResult<double> product_stock_in_warehouse(db::Connection& conn, std::string_view warehouse_id,
                                                              std::string_view product_id);
// Whether the product has a product-level stock row in the warehouse.
[[nodiscard]] db::DbResult<bool> product_stock_row_exists(db::Connection& conn, std::string_view warehouse_id,
                                                          std::string_view product_id);

// A product's stock over every warehouse (product-level and variant rows);
// 0.0 without a row, none when the sum is not a number (SQLite gives NULL
// for infinities of both signs).
[[nodiscard]] db::DbResult<std::optional<double>> product_stock_total(db::Connection& conn,
                                                                      std::string_view product_id);

// A variant's stock; an unknown variant is NotFound, said with its id.
[[nodiscard]] db::DbResult<std::int64_t> variant_stock(db::Connection& conn, std::string_view variant_id);
// The sum of the variant's movements strictly after `since`, reconciliation
// rows left out.
[[nodiscard]] db::DbResult<std::int64_t> variant_movements_since(db::Connection& conn, std::string_view variant_id,
                                                                 std::int64_t since);

}  // namespace pelvaro::queries
