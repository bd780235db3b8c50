#pragma once
// The shop's three stock figures over the active products' stock rows: the
// quantity on hand, the cost of the positive rows at purchase price, and the
// number of products with a row at or below their critical level.
//
// Counting them reads every stock row, so the writer's connection keeps
// them: a TEMP table and TEMP triggers (they live in the connection, never
// in the file) add each change of a stock row or a product to the kept
// figures inside the same transaction, so that a rolled-back statement,
// savepoint or transaction takes its change back with it. The kept figures
// are trusted only while no other connection has written the file since
// they were counted (PRAGMA data_version of the writer's connection); until
// the first count and after another connection's or process's write they
// are counted afresh.
#include <cstdint>

#include "db/connection.hpp"

namespace pelvaro::db {

struct StockTotals {
  double quantity = 0.0;
  std::int64_t critical_products = 0;
  std::int64_t cost_kurus = 0;
  std::int64_t active_products = 0;  // kept beside them: counting is as linear
  friend bool operator==(const StockTotals&, const StockTotals&) = default;
};

// Creates the kept figures' table and triggers on the writer's connection
// (after the migrations). The figures start untrusted.
[[nodiscard]] DbResult<void> keep_stock_totals(Connection& conn);

// On the writer's connection: the kept figures, counted afresh first when
// they cannot be trusted.
[[nodiscard]] DbResult<StockTotals> kept_stock_totals(Connection& conn);

// A full count on any connection, in its current snapshot.
[[nodiscard]] DbResult<StockTotals> count_stock_totals(Connection& conn);

}  // namespace pelvaro::db
