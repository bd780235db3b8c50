/*
 * Makes a product active again and settles its stock row and barcode in one transaction.
 * reactivate_product checks the stock figure, then hands the job to the writer. The job activates
 * the row first, which also proves that the product exists, and only then looks up the warehouse
 * and writes the rows that refer to it. Job errors come back as display text.
 */
#include "catalog/product_reactivate.hpp"

#include <fmt/format.h>

#include <cmath>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "platform/value_rules.hpp"
#include "platform/text.hpp"
#include "platform/clock.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"

namespace pelvaro::catalog {
namespace {

// Matches on the id alone, so a product that is already active also counts as changed and goes
// through the rest of the job.
constexpr std::string_view kActivate = "UPDATE products SET is_active = 1, updated_at = ?2 WHERE id = ?1";
constexpr std::string_view kDeleteStockRow =
    "DELETE FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND variant_id IS NULL";
constexpr std::string_view kInsertBarcode =
    "INSERT OR IGNORE INTO barcodes (barcode, variant_id, created_at)\n"
    "                     VALUES (?1, ?2, ?3)";

}  // namespace

// Expects initial_stock to be checked already: the finite and level tests are in
// reactivate_product and are not repeated here.
db::DbResult<void> reactivate_product_job(db::Connection& c, const ReactivateProductInput& in) {
  auto tx = TRY(db::Transaction::begin(c));
  const std::int64_t now = platform::unix_now();
  const std::string& id = in.product_id;

  // A product deleted meanwhile: said as such, not as the stock row's
  // foreign key refusal below.
  if (TRY(execute_changes(c, kActivate, id, now)) == 0) {
    return std::unexpected(db::DbError::not_found(fmt::format("Ürün bulunamadı: {}", id)));
  }
  const std::string warehouse = TRY(queries::given_or_default_warehouse(c, in.warehouse_id, /*active_only=*/true));

  const bool model = TRY(queries::product_is_model(c, id));
  if (model && in.initial_stock && *in.initial_stock != 0) {
    return std::unexpected(db::DbError::validation(std::string(inventory::kModelStockText)));
  }
  // Presence of the stock figure decides, not its value. With 5 stored, a given 3 replaces it with
  // 3 and a given 0 replaces it with 0. With no figure the 5 stays, and a row of 0 is added only
  // if this warehouse has none for the product.
  if (model) {
    // a model's pieces are its variants': no stock row of its own
  } else if (in.initial_stock) {
    (void)execute(c, kDeleteStockRow, warehouse, id);
    TRY(inventory::insert_timed_stock_row(c, {warehouse, id, *in.initial_stock, now}));
    TRY_VOID(inventory::check_product_stock_total(c, id));
  } else if (!TRY(queries::product_stock_row_exists(c, warehouse, id))) {
    TRY(inventory::insert_timed_stock_row(c, {warehouse, id, 0.0, now}));
  }

  // A blank barcode counts as none. One that the table refuses as a duplicate is ignored, and the
  // product is still reactivated.
  if (in.barcode && !platform::is_blank(*in.barcode)) {
    TRY_VOID(execute(c, kInsertBarcode, platform::trim(*in.barcode), id, now));
  }
  return tx.commit();
}

std::expected<void, std::string> reactivate_product(const db::DbState& db, std::string product_id,
                                                    std::optional<double> initial_stock,
                                                    std::optional<std::string> barcode,
                                                    std::optional<std::string> warehouse_id) {
  // Tested before the job is queued, so a bad figure is answered without opening a transaction.
  if (initial_stock && !std::isfinite(*initial_stock)) return std::unexpected("Stok miktarı geçerli bir sayı olmalıdır");
  if (initial_stock) {
    if (auto refused = platform::stock_level_refusal(*initial_stock, "Stok miktarı")) return std::unexpected(*refused);
  }
  ReactivateProductInput in{std::move(product_id), initial_stock, std::move(barcode), std::move(warehouse_id)};
  auto result = db.write([in = std::move(in)](db::Connection& c) { return reactivate_product_job(c, in); });
  if (!result) return std::unexpected(result.error().display());
  return {};
}

}  // namespace pelvaro::catalog
