/*
 * Keeps a variant's integer stock in step with its ledger of movements. An adjustment goes from
 * the public entry through a transaction to the step that updates the figure, adds the movement
 * and queues an outbox event. A reconciliation instead starts from the server's figure, adds the
 * local movements since the snapshot and records only the difference as a movement, without an
 * event. Sums go through checked arithmetic before anything is written, so an out-of-range result
 * is refused. The history reads the same ledger back.
 */
#include "inventory/variant_stock.hpp"

#include <fmt/format.h>

#include <limits>

#include "db/checked_add.hpp"
#include "platform/value_rules.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "json/json.hpp"
#include "platform/random_id.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/runner.hpp"
#include "sync/outbox_repository.hpp"

namespace pelvaro::inventory {
namespace {

constexpr std::string_view kStockOutOfRange = "Stok miktarı izin verilen aralığın dışına çıkıyor";

}  // namespace

// The reason goes in as text from the same function that fills the ledger row's reason, so the
// event and the movement name it alike.
std::string inventory_delta_payload(std::int64_t created_at, std::int64_t delta, const std::string& movement_id,
                                    StockMovementReason reason, const std::optional<std::string>& reference_id,
                                    const std::string& variant_id) {
  json::ObjectBuilder b;
  b.set("created_at", created_at)
      .set("delta", delta)
      .set("movement_id", movement_id)
      .set("reason", std::string(stock_movement_reason_text(reason)))
      .set("reference_id", reference_id)
      .set("variant_id", variant_id);
  return b.to_json();
}

// Needs an open transaction around it: the stock is read, computed here and written back, followed
// by two inserts that must stand or fall with it. With a stock of 7 and a delta of -3, it stores
// 4, adds a movement of -3 and returns both 7 and 4.
db::DbResult<StockMovementResult> write_stock_delta(db::Connection& conn, const std::string& variant_id,
                                                    std::int64_t delta, StockMovementReason reason,
                                                    const std::optional<std::string>& reference_id, std::int64_t now) {
  const std::string movement_id = fmt::format("mov_{}_{}", now, platform::uuid_prefix(8));
  auto previous = TRY(queries::variant_stock(conn, variant_id));
  auto next = TRY(db::checked_add(previous, delta, kStockOutOfRange));
  TRY_VOID(db::execute(conn, "UPDATE product_variants SET stock_quantity = ?1 WHERE id = ?2;", next, variant_id));
  const std::string_view reason_text = stock_movement_reason_text(reason);
  TRY_VOID(db::execute(conn,
                       "INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at)\n"
                       "         VALUES (?1, ?2, ?3, ?4, ?5, ?6);",
                       movement_id, variant_id, delta, reason_text, reference_id, now));
  // The key is built from the movement id, so it follows the movement and not the variant: two
  // adjustments of one variant get different keys.
  const std::string key = "STOCK_MOV:" + movement_id;
  const std::string payload = inventory_delta_payload(now, delta, movement_id, reason, reference_id, variant_id);
  const std::string event_id = fmt::format("evt_{}_{}", now, platform::uuid_prefix(8));
  // Queued in the same transaction as the movement, so no event is committed for a change that was
  // not.
  TRY_VOID(sync::enqueue_outbox_event(conn, {event_id, key, "INVENTORY_DELTA", variant_id, payload, now}));
  return StockMovementResult{movement_id, variant_id, delta, previous, next, now};
}

// Supplies the transaction that write_stock_delta needs and commits only when all of its writes
// succeeded. Code that already holds a transaction calls write_stock_delta directly.
db::DbResult<StockMovementResult> apply_stock_delta(db::Connection& conn, const std::string& variant_id,
                                                    std::int64_t delta, StockMovementReason reason,
                                                    const std::optional<std::string>& reference_id) {
  auto tx = TRY(db::Transaction::begin(conn));
  auto result = TRY(write_stock_delta(conn, variant_id, delta, reason, reference_id, platform::unix_now()));
  TRY_VOID(tx.commit());
  return result;
}

// A missing reason counts as an adjustment. A delta of 0 skips the bound check but is still passed
// on, so it leaves a movement and an event of 0.
db::DbResult<StockMovementResult> record_stock_adjustment(const db::DbState& db, const std::string& variant_id,
                                                          std::int64_t delta, const std::optional<std::string>& reason,
                                                          const std::optional<std::string>& reference_id) {
  const StockMovementReason parsed = reason ? parse_stock_movement_reason(*reason) : StockMovementReason::Adjustment;
  // An adjustment moves at most the bound of one stock figure either way.
  if (delta != 0) {
    // The sign is dropped in unsigned arithmetic, because the smallest 64-bit value has no
    // positive counterpart and negating it as signed would overflow. A delta of -5 becomes 5, and
    // the smallest value becomes 2^63.
    const std::uint64_t magnitude = delta < 0 ? 0 - static_cast<std::uint64_t>(delta) : static_cast<std::uint64_t>(delta);
    if (auto refused = platform::quantity_refusal(static_cast<double>(magnitude), "Stok düzeltme miktarı")) {
      return std::unexpected(db::DbError::validation(std::move(*refused)));
    }
  }
  return db.write([=](db::Connection& c) { return apply_stock_delta(c, variant_id, delta, parsed, reference_id); });
}

// The new stock is the server's baseline plus the movements recorded here since the snapshot. With
// a baseline of 50, pending movements of -3 and a local figure of 45, the stock becomes 47 and a
// movement of +2 is written.
db::DbResult<StockReconciliationResult> reconcile_variant_stock(db::Connection& conn, const std::string& variant_id,
                                                                std::int64_t server_baseline,
                                                                std::int64_t snapshot_timestamp) {
  const std::int64_t now = platform::unix_now();
  auto tx = TRY(db::Transaction::begin(conn));
  // Read before the update overwrites it; the difference below and the returned result both need
  // the old figure.
  auto previous = TRY(queries::variant_stock(conn, variant_id));
  auto pending = TRY(queries::variant_movements_since(conn, variant_id, snapshot_timestamp));
  auto final_stock = TRY(db::checked_add(server_baseline, pending, kStockOutOfRange));
  TRY_VOID(
      db::execute(conn, "UPDATE product_variants SET stock_quantity = ?1 WHERE id = ?2;", final_stock, variant_id));
  // Equal figures leave no ledger entry, so repeating a reconciliation that changes nothing adds
  // no movements. The insert bypasses write_stock_delta, which would queue an INVENTORY_DELTA
  // event for a correction derived from the server's own figure.
  if (final_stock != previous) {
    auto delta = TRY(db::checked_sub(final_stock, previous, kStockOutOfRange));
    const std::string id = fmt::format("recon_{}_{}", now, platform::uuid_prefix(8));
    TRY_VOID(db::execute(conn,
                         "INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at)\n"
                         "             VALUES (?1, ?2, ?3, 'ADJUSTMENT', 'SERVER_RECONCILIATION', ?4);",
                         id, variant_id, delta, now));
  }
  TRY_VOID(tx.commit());
  return StockReconciliationResult{variant_id, server_baseline, pending, previous, final_stock, now};
}

db::DbResult<StockReconciliationResult> reconcile_stock_with_server(const db::DbState& db,
                                                                    const std::string& variant_id,
                                                                    std::int64_t server_baseline,
                                                                    std::int64_t snapshot_timestamp) {
  return db.write([=](db::Connection& c) {
    return reconcile_variant_stock(c, variant_id, server_baseline, snapshot_timestamp);
  });
}

db::DbResult<std::vector<PendingStockDelta>> list_stock_movements(db::Connection& conn, const std::string& variant_id,
                                                                  std::uint64_t limit) {
  // A limit beyond the signed range is clamped; it must never wrap to a
  // negative LIMIT, which SQLite reads as "no limit".
  const auto bounded = static_cast<std::int64_t>(
      std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
  return queries::query_list(
      conn,
      "SELECT id, variant_id, delta, reason, reference_id, created_at\n"
      "         FROM stock_movements\n"
      "         WHERE variant_id = ?1\n"
      "         ORDER BY created_at DESC, id DESC\n"
      "         LIMIT ?2;",
      [](const queries::Row& r) -> db::DbResult<PendingStockDelta> {
        PendingStockDelta d;
        // Columns are read by position, so these indexes must follow the SELECT list. The
        // reference is the one column read as optional.
        auto id = TRY(r.text(0));
        auto variant = TRY(r.text(1));
        auto delta = TRY(r.integer(2));
        auto reason = TRY(r.text(3));
        auto ref = TRY(r.opt_text(4));
        auto created = TRY(r.integer(5));
        return PendingStockDelta{id, variant, delta, reason, ref, created};
      },
      variant_id, bounded);
}

// Only an absent limit becomes 20. A given 0 is kept, reaches SQLite as LIMIT 0 and lists nothing.
db::DbResult<std::vector<PendingStockDelta>> get_stock_history(const db::DbState& db, const std::string& variant_id,
                                                               std::optional<std::uint64_t> limit) {
  return queries::pooled(db, [&](db::Connection& c) { return list_stock_movements(c, variant_id, limit.value_or(20)); });
}

}  // namespace pelvaro::inventory
