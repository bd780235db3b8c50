/*
 * Reads the stock movements of one variant, newest first. The pooled function settles the limit
 * and borrows a connection, and the other runs the query and maps its rows.
 */
#include "inventory/stock_history.hpp"

#include <limits>

#include "db/try.hpp"
#include "queries/runner.hpp"

namespace pelvaro::inventory {

// Movements with the same created_at are ordered by id, so the order and the cut made by the limit
// stay stable.
db::DbResult<std::vector<PendingStockDelta>> list_stock_movements(db::Connection& conn, std::string_view variant_id,
                                                                  std::int64_t limit) {
  return queries::query_list(
      conn,
      "SELECT id, variant_id, delta, reason, reference_id, created_at\n"
      "         FROM stock_movements\n"
      "         WHERE variant_id = ?1\n"
      "         ORDER BY created_at DESC, id DESC\n"
      "         LIMIT ?2;",
      [](const queries::Row& r) -> db::DbResult<PendingStockDelta> {
        // The indexes follow the column order of the SELECT, so both have to change together. Only
        // reference_id may be NULL.
        PendingStockDelta d;
        d.id = TRY(r.text(0));
        d.variant_id = TRY(r.text(1));
        d.delta = TRY(r.integer(2));
        d.reason = TRY(r.text(3));
        d.reference_id = TRY(r.opt_text(4));
        d.created_at = TRY(r.integer(5));
        return d;
      },
      variant_id, limit);
}

db::DbResult<std::vector<PendingStockDelta>> pooled_stock_history(const db::DbState& db, std::string variant_id,
                                                                  std::optional<std::uint64_t> limit) {
  // A limit beyond the signed range is no limit at all; it must not wrap
  // into a negative number.
  const std::uint64_t wanted = limit.value_or(kDefaultHistoryLimit);
  // A request for 2^64 - 1 rows becomes 2^63 - 1, while ordinary limits pass unchanged.
  const auto bound = static_cast<std::int64_t>(
      std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
  return queries::pooled(db, [&](db::Connection& c) { return list_stock_movements(c, variant_id, bound); });
}

}  // namespace pelvaro::inventory
