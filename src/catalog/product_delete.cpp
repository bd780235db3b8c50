#include "catalog/product_delete.hpp"

#include <fmt/format.h>

#include "catalog/catalog_ids.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/clock.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::catalog {
namespace {

constexpr std::string_view kDeleteStockRows = "DELETE FROM warehouse_stocks WHERE product_id = ?1 OR variant_id = ?1";
constexpr std::string_view kDeleteBarcodes = "DELETE FROM barcodes WHERE variant_id = ?1";
constexpr std::string_view kDeactivate = "UPDATE products SET is_active = 0, updated_at = ?2 WHERE id = ?1";
constexpr std::string_view kDeleteProduct = "DELETE FROM products WHERE id = ?1";

// A product with history (sold, invoiced, moved, counted) only leaves the
// active list: its stock rows, barcodes and document lines stay, so its
// documents still print it, the stock value keeps its pieces and its
// barcode still finds it on a return. One without history is deleted with
// its stock rows and barcodes; a record that still names it makes that a
// deactivation too, with nothing of it removed.
[[nodiscard]] db::DbResult<void> delete_one_of_many(db::Connection& c, const std::string& id, std::int64_t now) {
  auto savepoint = TRY(db::Savepoint::begin(c, "bulk_delete_product"));
  if (TRY(queries::product_has_history(c, id))) {
    TRY_VOID(execute(c, kDeactivate, id, now));
    return savepoint.release();
  }
  {
    auto removal = TRY(db::Savepoint::begin(c, "delete_product_rows"));
    TRY_VOID(execute(c, kDeleteStockRows, id));
    TRY_VOID(execute(c, kDeleteBarcodes, id));
    if (auto deleted = execute(c, kDeleteProduct, id); !deleted) {
      // Only a record that still names the product turns the deletion into
      // a deactivation; any other failure is the element's error.
      if (!deleted.error().is_foreign_key()) return deleted;
      removal.rollback();
      TRY_VOID(execute(c, kDeactivate, id, now));
    } else {
      TRY_VOID(removal.release());
    }
  }
  return savepoint.release();
}

}  // namespace

db::DbResult<void> remove_products(db::Connection& c, const std::vector<std::string>& ids, std::int64_t now) {
  for (const auto& id : ids) TRY_VOID(delete_one_of_many(c, id, now));
  return {};
}

db::DbResult<std::uint64_t> bulk_delete_products_job(db::Connection& c, const std::vector<std::string>& ids) {
  auto tx = TRY(db::Transaction::begin(c));
  TRY_VOID(remove_products(c, ids, platform::unix_now()));
  TRY_VOID(tx.commit());
  return ids.size();
}

db::DbResult<void> delete_product_job(db::Connection& c, const std::string& id) {
  TRY(bulk_delete_products_job(c, {id}));
  return {};
}

db::DbResult<void> archive_product_job(db::Connection& c, const std::string& id) {
  if (TRY(execute_changes(c, kDeactivate, id, platform::unix_now())) == 0) {
    return std::unexpected(db::DbError::not_found(fmt::format("Ürün bulunamadı: {}", id)));
  }
  return {};
}

db::DbResult<bool> product_has_history(const db::DbState& db, std::string product_id) {
  return queries::pooled(db, [&](db::Connection& c) { return queries::product_has_history(c, product_id); });
}

db::DbResult<void> archive_product(const db::DbState& db, std::string product_id) {
  return db.write([id = std::move(product_id)](db::Connection& c) { return archive_product_job(c, id); });
}

db::DbResult<void> delete_product(const db::DbState& db, std::string product_id) {
  return db.write([id = std::move(product_id)](db::Connection& c) { return delete_product_job(c, id); });
}

db::DbResult<std::uint64_t> bulk_delete_products(const db::DbState& db, std::vector<std::string> product_ids) {
  return db.write([ids = std::move(product_ids)](db::Connection& c) { return bulk_delete_products_job(c, ids); });
}

}  // namespace pelvaro::catalog
