#pragma once
// The shop's three stock figures over the active products' stock rows and
// their models' variants (a product whose id names a textile model holds its
// pieces there): the quantity on hand, the cost of the positive rows at
// purchase price and of the positive variants at their cost price, and the
// number of products with a critical level above zero whose whole stock
// (every warehouse and every variant) is at or below it.
//
// Counting them reads every stock row, so the writer's connection keeps
// them: a TEMP table and TEMP triggers (they live in the connection, never
// in the file) add each change of a stock row or a product to the kept
// figures inside the same transaction, so that a rolled-back statement,
// savepoint or transaction takes its change back with it. The kept figures
// are trusted only while no other connection has written the file since
// they were counted (PRAGMA data_version of the writer's connection).
//
// Until the first count and after another connection's or process's write
// they are counted afresh, on a read connection, never on the writer: a
// short writer job gives the reader its snapshot and starts the kept
// figures from zero, the triggers gather the writer's changes after that
// snapshot while the reader counts, and a second short job hands the count
// to the writer, which adds what it gathered.
//
//   auto reader = TRY(db.read());
//   db::StockTotals t = TRY(db::stock_totals(db, reader.get()));
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "db/connection.hpp"
#include "db/db_state.hpp"

namespace pelvaro::db {

struct StockTotals {
  double quantity = 0.0;
  std::int64_t critical_products = 0;
  std::int64_t cost_kurus = 0;
  std::int64_t active_products = 0;  // kept beside them: counting is as linear
  friend bool operator==(const StockTotals&, const StockTotals&) = default;
};

// Creates the kept figures' table and triggers on the writer's connection
// unless it has them: the first read of the figures does, so an open (a
// command-line call, a till that never shows the dashboard) makes none and
// its writes run no trigger of them. The figures start untrusted.
[[nodiscard]] DbResult<void> keep_stock_totals(Connection& conn);

// A full count on any connection, in its current snapshot.
[[nodiscard]] DbResult<StockTotals> count_stock_totals(Connection& conn);

// The kept figures' parts of some products: what they add while active.
struct StockShare {
  std::int64_t whole = 0;
  double fraction = 0.0;
  std::int64_t critical = 0;
  std::int64_t cost = 0;
  std::int64_t active = 0;
};

// A count of every active product's share, as a recount hands it over.
[[nodiscard]] DbResult<StockShare> count_stock_share(Connection& conn);

// On the writer's connection: the kept figures when they can be trusted.
// Otherwise a recount begins: `reader`, in a read transaction that has read
// nothing yet, is given its snapshot of the file as it stands, the kept
// figures start gathering the changes that follow, and the answer names
// the recount to settle.
struct KeptOrRecount {
  std::optional<StockTotals> kept;
  std::int64_t recount = 0;
};
[[nodiscard]] DbResult<KeptOrRecount> kept_stock_totals_or_recount(Connection& conn, Connection& reader);

// On the writer's connection: recount `recount`'s count, made in the
// reader's snapshot, plus the changes gathered since, kept and trusted from
// now on. When another connection has written meanwhile, or a later
// recount has begun, the count itself (the file as it stood at its
// snapshot), and the figures stay untrusted.
[[nodiscard]] DbResult<StockTotals> settle_stock_recount(Connection& conn, std::int64_t recount,
                                                         const StockShare& counted);

// Both steps through the writer, with the count between them on `reader`
// (a read connection outside a transaction; see the top of this file): the
// writer is held for two short jobs only.
[[nodiscard]] DbResult<StockTotals> stock_totals(const DbState& db, Connection& reader);

// A write of many products on the writer's connection, inside one of its
// transactions, that keeps the figures with one change at its end instead
// of a trigger's work per row: the triggers stand aside for it (a flag in
// the figures' row, set and cleared inside the transaction, so that the
// schema does not change and the connection's prepared statements stay
// valid for the jobs between two chunks of an import), and `finish` adds
// the shares of the products added since `begin` (rowids past the last one
// then) and of the existing products named to `before_changing`, less what
// those had before, and clears the flag. A transaction rolled back takes the
// flag back with it; one that goes on without `finish` leaves the figures to
// be counted again. Only a product's own row and its stock rows may change
// in between, and an existing product only after `before_changing`.
class StockTotalsBatch {
 public:
  [[nodiscard]] static DbResult<StockTotalsBatch> begin(Connection& conn);
  StockTotalsBatch(StockTotalsBatch&& other) noexcept;
  StockTotalsBatch& operator=(StockTotalsBatch&&) = delete;
  ~StockTotalsBatch();

  // Before the first change of `product_id` in the batch (nothing for a
  // product the batch added).
  [[nodiscard]] DbResult<void> before_changing(const std::string& product_id);
  [[nodiscard]] DbResult<void> finish();

 private:
  explicit StockTotalsBatch(Connection* conn) : conn_(conn) {}
  Connection* conn_ = nullptr;  // none: a connection that keeps no figures, or finished
  bool keeping_ = false;        // the kept figures were right (or gathering a recount's changes) at the start
  std::int64_t first_added_ = 0;
  std::unordered_set<std::string> changed_;
  StockShare before_;
};

}  // namespace pelvaro::db
