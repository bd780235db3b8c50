/*
 * Sets the product-level stock of a list of products in one warehouse. The outer function refuses
 * bad quantities before the database is touched, then runs the job through the write path. The job
 * does all its work in one transaction and commits only after the last item, so one failing item
 * leaves none of the list applied.
 */
#include "inventory/bulk_stock_update.hpp"

#include <fmt/format.h>

#include <cmath>

#include "db/transaction.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "db/try.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "platform/value_rules.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"

namespace pelvaro::inventory {

db::DbResult<std::int64_t> bulk_update_stocks_job(db::Connection& conn, const std::vector<BulkStockUpdateItem>& items,
                                                  const std::optional<std::string>& warehouse_id) {
  if (items.empty()) return 0;  // nothing to write, wherever it was meant to go
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t now = platform::unix_now();
  // No default flagged gives wh-01; a failed read must not send the rows to
  // a warehouse nobody chose.
  // Stock goes only into a warehouse in use.
  auto chosen = TRY(queries::given_or_default_warehouse(conn, warehouse_id, /*active_only=*/true));
  const std::string warehouse = std::move(chosen);
  std::int64_t count = 0;
  for (const auto& item : items) {
    if (!TRY(queries::product_exists(conn, item.product_id))) {
      return std::unexpected(db::DbError::not_found(fmt::format("Ürün bulunamadı: {}", item.product_id)));
    }
    // Has to pass before the product's row is touched: a product whose stock is not kept at
    // product level ends the whole job.
    TRY_VOID(require_product_level_stock(conn, item.product_id));
    if (auto del = conn.prepare(
            "DELETE FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND variant_id IS NULL")) {
      if (del->bind_all(warehouse, item.product_id)) (void)del->run();
    }
    TRY(insert_timed_stock_row(conn, {warehouse, item.product_id, item.quantity, now}));
    TRY_VOID(check_product_stock_total(conn, item.product_id));
    // Counts items, not distinct products, so a product listed twice adds two.
    ++count;
  }
  TRY_VOID(db::commit_transaction(tx));
  return count;
}

std::expected<std::int64_t, std::string> erp_bulk_update_stocks(const db::DbState& db,
                                                               const std::vector<BulkStockUpdateItem>& items,
                                                               const std::optional<std::string>& warehouse_id) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!std::isfinite(items[i].quantity)) return std::unexpected(std::string(kStockNotFiniteText));
    // Rows are numbered from 1 in the message, so items[0] is reported as row 1.
    if (auto refused = platform::stock_level_refusal(items[i].quantity, fmt::format("{}. satırın stok miktarı", i + 1))) {
      return std::unexpected(db::DbError::validation(std::move(*refused)).display());
    }
  }
  // The job captures its own copies of the list and the warehouse ID, so it does not depend on the
  // caller's references.
  auto r = db.write([items, warehouse_id](db::Connection& c) { return bulk_update_stocks_job(c, items, warehouse_id); });
  if (!r) return std::unexpected(r.error().display());
  return *r;
}

}  // namespace pelvaro::inventory
