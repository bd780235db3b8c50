#pragma once
// Lookups of the inventory's write jobs (warehouse deletion, stock counts,
// transfers, bulk stock updates, adjustments and reconciliation). See
// lookups.hpp for how failures come back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "queries/lookups.hpp"

namespace pelvaro::queries {

// True only when the stored flag is exactly 1; a warehouse that does not
// exist is not the default one.
db::DbResult<bool> delete_warehouse_is_default(db::Connection& conn, std::string_view warehouse_id);
// Any stock row of the warehouse with a quantity other than 0.
db::DbResult<bool> delete_warehouse_has_stock(db::Connection& conn, std::string_view warehouse_id);

db::DbResult<bool> stock_count_warehouse_exists(db::Connection& conn, std::string_view warehouse_id);
db::DbResult<bool> stock_count_product_exists(db::Connection& conn, std::string_view product_id);
// Product-level (no variant) stock of the product in the warehouse, 0.0 without a row.
db::DbResult<double> stock_count_current_quantity(db::Connection& conn, std::string_view warehouse_id,
                                                  std::string_view product_id);

// Whether the warehouse exists and is active.
db::DbResult<bool> transfer_source_active(db::Connection& conn, std::string_view warehouse_id);
db::DbResult<bool> transfer_warehouse_active(db::Connection& conn, std::string_view warehouse_id);
db::DbResult<double> transfer_source_stock(db::Connection& conn, std::string_view warehouse_id,
                                           std::string_view product_id);
db::DbResult<bool> bulk_transfer_source_active(db::Connection& conn, std::string_view warehouse_id);
db::DbResult<bool> bulk_transfer_warehouse_active(db::Connection& conn, std::string_view warehouse_id);
db::DbResult<double> bulk_transfer_source_stock(db::Connection& conn, std::string_view warehouse_id,
                                                std::string_view product_id);

// A product's stock over every warehouse (product-level and variant rows);
// 0.0 without a row, none when the sum is not a number (SQLite gives NULL
// for infinities of both signs).
db::DbResult<std::optional<double>> product_stock_total(db::Connection& conn, std::string_view product_id);

// The active default warehouse, "wh-01" when none is flagged.
db::DbResult<std::string> bulk_update_default_warehouse(db::Connection& conn);

// A variant's stock; an unknown variant is "Query returned no rows".
db::DbResult<std::int64_t> adjustment_current_stock(db::Connection& conn, std::string_view variant_id);
db::DbResult<std::int64_t> reconcile_current_stock(db::Connection& conn, std::string_view variant_id);
// Movements of the variant strictly after the server's snapshot time,
// reconciliation rows left out.
db::DbResult<std::int64_t> reconcile_pending_delta_sum(db::Connection& conn, std::string_view variant_id,
                                                       std::int64_t snapshot_time);

}  // namespace pelvaro::queries
