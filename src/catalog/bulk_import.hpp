#pragma once
// Importing a list of simple products in one job and one transaction. Each row
// is checked, then written under its own savepoint: a row that fails leaves a
// numbered message and nothing else, the others are still written.
#include <expected>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/list_argument.hpp"
#include "json/types/catalog_types.hpp"

namespace pelvaro::catalog {

[[nodiscard]] db::DbResult<BulkCreateResult> bulk_create_products_job(db::Connection& c,
                                                        const std::vector<CreateProductPayload>& rows);

// The import of rows already read, as one writer job.
[[nodiscard]] db::DbResult<BulkCreateResult> write_product_rows(const db::DbState& db,
                                                               std::vector<CreateProductPayload> products);

// erp_bulk_create_products: the rows are written as they are read from the
// call's text.
[[nodiscard]] std::expected<BulkCreateResult, std::string> bulk_create_products(
    const db::DbState& db, json::StreamedList<CreateProductPayload> products);

}  // namespace pelvaro::catalog
