#pragma once
// Moving product-level stock between warehouses under one transfer document.
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::inventory {

struct TransferLine {
  std::string product_id;
  double quantity = 0;
};

// Answers the transfer id, or the check's own text, or a DbError's display.
[[nodiscard]] std::expected<std::string, std::string> erp_execute_stock_transfer(const db::DbState& db, const std::string& from,
                                                                   const std::string& to, const std::string& product_id,
                                                                   double quantity,
                                                                   const std::optional<std::string>& notes);
[[nodiscard]] std::expected<std::string, std::string> erp_execute_bulk_stock_transfer(
    const db::DbState& db, const std::string& from, const std::string& to,
    const std::vector<StockTransferItemInput>& items, const std::optional<std::string>& notes);

// One document, its lines, the source lowered and the destination raised, in
// one transaction. `timestamp` is the job's clock reading.
[[nodiscard]] db::DbResult<std::string> execute_transfer_job(db::Connection& conn, const std::string& from, const std::string& to,
                                               const std::string& transfer_id, const std::vector<TransferLine>& lines,
                                               const std::optional<std::string>& notes, std::int64_t timestamp,
                                               bool bulk);

}  // namespace pelvaro::inventory
