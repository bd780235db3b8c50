#pragma once
// The integer stock of variants and its ledger of movements: adjustments
// (with their INVENTORY_DELTA outbox event), the reconciliation with the
// server's figure, and the history.
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::inventory {

// The change inside the caller's transaction: the variant's new stock, its
// movement and its INVENTORY_DELTA outbox event.
[[nodiscard]] db::DbResult<StockMovementResult> write_stock_delta(db::Connection& conn, const std::string& variant_id,
                                                    std::int64_t delta, StockMovementReason reason,
                                                    const std::optional<std::string>& reference_id, std::int64_t now);
[[nodiscard]] db::DbResult<StockMovementResult> apply_stock_delta(db::Connection& conn, const std::string& variant_id,
                                                    std::int64_t delta, StockMovementReason reason,
                                                    const std::optional<std::string>& reference_id);
[[nodiscard]] db::DbResult<StockMovementResult> record_stock_adjustment(const db::DbState& db, const std::string& variant_id,
                                                          std::int64_t delta, const std::optional<std::string>& reason,
                                                          const std::optional<std::string>& reference_id);

[[nodiscard]] db::DbResult<StockReconciliationResult> reconcile_variant_stock(db::Connection& conn, const std::string& variant_id,
                                                                std::int64_t server_baseline,
                                                                std::int64_t snapshot_timestamp);
[[nodiscard]] db::DbResult<StockReconciliationResult> reconcile_stock_with_server(const db::DbState& db,
                                                                    const std::string& variant_id,
                                                                    std::int64_t server_baseline,
                                                                    std::int64_t snapshot_timestamp);

[[nodiscard]] db::DbResult<std::vector<PendingStockDelta>> list_stock_movements(db::Connection& conn, const std::string& variant_id,
                                                                  std::uint64_t limit);
// Newest first; 20 when no limit is given.
[[nodiscard]] db::DbResult<std::vector<PendingStockDelta>> get_stock_history(const db::DbState& db, const std::string& variant_id,
                                                               std::optional<std::uint64_t> limit);

// The INVENTORY_DELTA payload: six members in ascending key order.
std::string inventory_delta_payload(std::int64_t created_at, std::int64_t delta, const std::string& movement_id,
                                    StockMovementReason reason, const std::optional<std::string>& reference_id,
                                    const std::string& variant_id);

}  // namespace pelvaro::inventory
