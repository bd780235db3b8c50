#include "inventory/stock_count.hpp"

#include <fmt/format.h>

#include <cmath>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "db/try.hpp"
#include "platform/random_id.hpp"
#include "platform/value_rules.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"

namespace pelvaro::inventory {
namespace {

}  // namespace

db::DbResult<std::string> execute_stock_count_job(db::Connection& conn, const ExecuteStockCountPayload& p,
                                                  const std::string& count_id) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t now = platform::unix_now();
  auto warehouse = TRY(queries::warehouse_exists(conn, p.warehouse_id));
  if (!warehouse) return std::unexpected(db::DbError::validation("Seçilen depo bulunamadı"));
  if (!TRY(queries::warehouse_is_active(conn, p.warehouse_id))) {
    return std::unexpected(db::DbError::validation("Seçilen depo pasif; pasif bir depoya stok yazılamaz"));
  }
  auto product = TRY(queries::product_exists(conn, p.product_id));
  if (!product) return std::unexpected(db::DbError::validation("Seçilen ürün bulunamadı"));
  // A failed read must not become a made-up expected quantity: it ends the job.
  auto expected = TRY(queries::product_stock_in_warehouse(conn, p.warehouse_id, p.product_id));
  const double expected_qty = expected;
  const double difference = p.counted_quantity - expected_qty;
  // A stored figure beyond range would make the difference infinite.
  TRY_VOID(require_finite_stock_result(difference));

  TRY_VOID(db::execute(conn,
                       "INSERT INTO stock_counts (id, count_no, warehouse_id, status, notes, created_at, "
                       "completed_at)\n             VALUES (?1, ?2, ?3, 'COMPLETED', ?4, ?5, ?5)",
                       count_id, count_id, p.warehouse_id, p.notes, now));
  const std::string line_id = fmt::format("CNTL-{}-{}", now, platform::uuid_prefix(8));
  TRY_VOID(db::execute(conn,
                       "INSERT INTO stock_count_lines (id, count_id, product_id, variant_id, expected_qty, "
                       "counted_qty, difference_qty)\n             VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6)",
                       line_id, count_id, p.product_id, expected_qty, p.counted_quantity, difference));
  TRY_VOID(db::execute(conn,
                       "DELETE FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND variant_id IS "
                       "NULL",
                       p.warehouse_id, p.product_id));
  TRY(insert_timed_stock_row(conn, {p.warehouse_id, p.product_id, p.counted_quantity, now}));
  TRY_VOID(check_product_stock_total(conn, p.product_id));
  TRY_VOID(db::commit_transaction(tx));
  return count_id;
}

std::expected<std::string, std::string> erp_execute_stock_count(const db::DbState& db,
                                                                const ExecuteStockCountPayload& payload) {
  if (!std::isfinite(payload.counted_quantity) || payload.counted_quantity < 0) {
    return std::unexpected(std::string("Sayılan miktar geçerli ve sıfır veya pozitif bir sayı olmalıdır"));
  }
  if (auto refused = platform::stock_level_refusal(payload.counted_quantity, "Sayılan miktar")) {
    return std::unexpected(db::DbError::validation(std::move(*refused)).display());
  }
  std::string count_id = fmt::format("CNT-{}-{}", platform::unix_now(), platform::uuid_prefix(8));
  auto r = db.write([payload, count_id](db::Connection& c) { return execute_stock_count_job(c, payload, count_id); });
  if (!r) return std::unexpected(r.error().display());
  return std::move(*r);
}

}  // namespace pelvaro::inventory
