#pragma once
// Taking simple products out of the catalog. Deleting: a product with
// history (a sale, invoice, transfer or count line names it), or whose row
// the database refuses to delete, is deactivated instead and keeps its stock
// rows, barcodes and document lines; one without history is deleted with its
// stock rows and barcodes. One id is deleted as a list of one.
// Archiving only deactivates: stock, barcodes and history stay, and
// erp_reactivate_product brings the product back as it was.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "db/db_state.hpp"

namespace pelvaro::catalog {

// One product, one transaction: the list's rule for a list of one.
[[nodiscard]] db::DbResult<void> delete_product_job(db::Connection& c, const std::string& id);
// The product made inactive and nothing else; an id that names no product
// is said so.
[[nodiscard]] db::DbResult<void> archive_product_job(db::Connection& c, const std::string& id);
// A list, one transaction, each element under its own savepoint; answers the
// number of elements handled. An element whose statement or usage test fails
// (other than the foreign-key refusal that leads to deactivation) ends the job
// with that error, and nothing of the list is kept.
[[nodiscard]] db::DbResult<std::uint64_t> bulk_delete_products_job(db::Connection& c, const std::vector<std::string>& ids);

// The same list inside a transaction of the caller's.
[[nodiscard]] db::DbResult<void> remove_products(db::Connection& c, const std::vector<std::string>& ids,
                                                 std::int64_t now);

// erp_product_has_history: whether removing the product would only
// deactivate it (the page asks its question by this).
[[nodiscard]] db::DbResult<bool> product_has_history(const db::DbState& db, std::string product_id);

// erp_delete_product, erp_bulk_delete_products, erp_archive_product.
[[nodiscard]] db::DbResult<void> delete_product(const db::DbState& db, std::string product_id);
[[nodiscard]] db::DbResult<void> archive_product(const db::DbState& db, std::string product_id);
[[nodiscard]] db::DbResult<std::uint64_t> bulk_delete_products(const db::DbState& db, std::vector<std::string> product_ids);

}  // namespace pelvaro::catalog
