/*
 * Rewrites the card of an existing product in one transaction, never creating one. update_product
 * checks the fields and passes the payload to the writer. The job then confirms the unit, category
 * and brand, compares the edit stamp, and updates the product row before its model, barcodes and
 * stock. That order matters, because the row update shows whether the product exists at all. An
 * unknown unit or category ends the job instead of being replaced.
 */
#include "catalog/product_update.hpp"

#include <fmt/format.h>

#include <cmath>

#include "catalog/product_fields.hpp"
#include "catalog/variant_matrix.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "db/unique_refusal.hpp"
#include "inventory/finite_stock.hpp"
#include "inventory/stock_row_insert.hpp"
#include "platform/text.hpp"
#include "platform/clock.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"

namespace pelvaro::catalog {
namespace {

// The new updated_at is greater than the stored one even if the clock has not moved: with 100
// stored, a save at 100 writes 101 and a save at 105 writes 105. The expected_updated_at test in
// the job relies on this to tell two quick saves apart. A NULL stamp counts as 0.
constexpr std::string_view kUpdateProduct =
    "UPDATE products\n"
    "             SET product_type = ?1, code = ?2, name = ?3, category_id = ?4, brand_id = ?5,\n"
    "                 unit_id = ?6, vat_rate = ?7, purchase_price = ?8, sale_price = ?9, min_stock_level = ?10,\n"
    "                 updated_at = MAX(?11, COALESCE(updated_at, 0) + 1)\n"
    "             WHERE id = ?12";

constexpr std::string_view kDeleteBarcodes = "DELETE FROM barcodes WHERE variant_id = ?1";

constexpr std::string_view kInsertBarcode =
    "INSERT OR IGNORE INTO barcodes (barcode, variant_id, created_at)\n"
    "                     VALUES (?1, ?2, ?3)";

// Changes only the product's own row in the one warehouse. Matching nothing is a normal outcome,
// and the job reads it from the change count.
constexpr std::string_view kUpdateStockRow =
    "UPDATE warehouse_stocks SET quantity = ?1, updated_at = ?2\n"
    "                 WHERE product_id = ?3 AND warehouse_id = ?4 AND variant_id IS NULL";

}  // namespace

std::optional<std::string> check_update_payload(const UpdateProductPayload& p) {
  // Filled with views into p, which is enough because the check finishes before this function
  // returns.
  ProductFields f{p.name, p.purchase_price, p.sale_price, p.vat_rate, p.min_stock_level, p.current_stock};
  f.id = p.id;
  f.code = p.code;
  f.barcodes = p.barcodes;
  return check_product_fields(f);
}

db::DbResult<void> update_product_job(db::Connection& c, const UpdateProductPayload& p) {
  auto tx = TRY(db::Transaction::begin(c));
  const std::int64_t now = platform::unix_now();

  // The card's references said in words when no row holds them.
  if (!TRY(queries::unit_exists(c, p.unit_id))) {
    return std::unexpected(db::DbError::not_found(fmt::format("Birim bulunamadı: {}", p.unit_id)));
  }
  if (p.category_id && !TRY(queries::category_exists(c, *p.category_id))) {
    return std::unexpected(db::DbError::not_found(fmt::format("Kategori bulunamadı: {}", *p.category_id)));
  }
  TRY_VOID(queries::require_known_brand(c, p.brand_id));

  // Refuses a save based on an outdated card: expected 100 with 101 stored is refused, while 100
  // stored passes. Without an expected stamp the test is skipped. A product with no stored stamp
  // passes too, and if its row is missing the change count below catches it.
  if (p.expected_updated_at) {
    const auto stored = TRY(queries::product_updated_at(c, p.id));
    if (stored && *stored > *p.expected_updated_at) {
      return std::unexpected(db::DbError::validation(std::string(kChangedElsewhereText)));
    }
  }

  const std::string code = platform::trim(p.code);
  // The code may belong to another product, so the result goes through tell_unique with the column
  // and the sentence meant for that case.
  const std::int64_t changed = TRY(db::tell_unique(
      execute_changes(c, kUpdateProduct, p.product_type, code, platform::trim(p.name), p.category_id, p.brand_id,
                      p.unit_id, p.vat_rate, p.purchase_price, p.sale_price, p.min_stock_level, now, p.id),
      "products.code", "Bu stok kodu başka bir üründe kayıtlı", code));
  // Without this the barcodes and the stock row below would be written for a
  // product that does not exist.
  if (changed == 0) return std::unexpected(db::DbError::not_found(fmt::format("Ürün bulunamadı: {}", p.id)));

  TRY_VOID(keep_product_model(c, p.product_type, p.id, code, platform::trim(p.name), p.sale_price, p.vat_rate, now));
  // The card's list replaces the stored one, and an empty list leaves the product without
  // barcodes. Deleting first matters: inserted earlier, a barcode the product already had would be
  // ignored as a duplicate and then deleted.
  TRY_VOID(execute(c, kDeleteBarcodes, p.id));
  for (const auto& raw : p.barcodes) {
    const std::string barcode = platform::trim(raw);
    if (barcode.empty()) continue;
    TRY_VOID(execute(c, kInsertBarcode, barcode, p.id, now));
  }

  // A card without a stock figure leaves all stock rows alone, whereas a given 0 is written as 0.
  if (p.current_stock) {
    TRY_VOID(inventory::require_product_level_stock(c, p.id));
    const std::string warehouse = TRY(queries::given_or_default_warehouse(c, p.warehouse_id, /*active_only=*/true));
    const std::int64_t updated = TRY(execute_changes(c, kUpdateStockRow, *p.current_stock, now, p.id, warehouse));
    // No updated row means this warehouse has no product-level row yet, so one is inserted with
    // the same quantity.
    if (updated == 0) TRY(inventory::insert_timed_stock_row(c, {warehouse, p.id, *p.current_stock, now}));
    TRY_VOID(inventory::check_product_stock_total(c, p.id));
  }

  return tx.commit();
}

std::expected<void, std::string> update_product(const db::DbState& db, UpdateProductPayload payload) {
  // Runs on the payload before it is moved into the job below.
  if (auto refused = check_update_payload(payload)) return std::unexpected(std::move(*refused));
  auto result = db.write([p = std::move(payload)](db::Connection& c) { return update_product_job(c, p); });
  if (!result) return std::unexpected(result.error().display());
  return {};
}

}  // namespace pelvaro::catalog
