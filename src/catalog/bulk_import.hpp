#pragma once
// Importing a list of simple products in one job and one transaction. Each row
// is checked, then written under its own savepoint: a row that fails leaves a
// numbered message and nothing else, the others are still written.
#include <vector>

#include "db/db_state.hpp"
#include "json/types/catalog_types.hpp"

namespace pelvaro::catalog {

[[nodiscard]] db::DbResult<BulkCreateResult> bulk_create_products_job(db::Connection& c,
                                                        const std::vector<CreateProductPayload>& rows);

// erp_bulk_create_products.
[[nodiscard]] db::DbResult<BulkCreateResult> bulk_create_products(const db::DbState& db, std::vector<CreateProductPayload> products);

}  // namespace pelvaro::catalog
