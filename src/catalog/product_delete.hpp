#pragma once
// Taking simple products out of the catalog. A product that an invoice or a
// sale line names, or whose row the database refuses to delete, is
// deactivated instead; either way it loses its stock rows, barcodes and stock
// count and transfer lines.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "db/db_state.hpp"

namespace pelvaro::catalog {

// One product, one transaction.
[[nodiscard]] db::DbResult<void> delete_product_job(db::Connection& c, const std::string& id);
// A list, one transaction, each element under its own savepoint; answers the
// number of elements handled. An element whose statement or usage test fails
// (other than the foreign-key refusal that leads to deactivation) ends the job
// with that error, and nothing of the list is kept.
[[nodiscard]] db::DbResult<std::uint64_t> bulk_delete_products_job(db::Connection& c, const std::vector<std::string>& ids);

// The same list inside a transaction of the caller's.
[[nodiscard]] db::DbResult<void> remove_products(db::Connection& c, const std::vector<std::string>& ids,
                                                 std::int64_t now);

// erp_delete_product, erp_bulk_delete_products.
[[nodiscard]] db::DbResult<void> delete_product(const db::DbState& db, std::string product_id);
[[nodiscard]] db::DbResult<std::uint64_t> bulk_delete_products(const db::DbState& db, std::vector<std::string> product_ids);

}  // namespace pelvaro::catalog
