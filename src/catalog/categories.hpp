#pragma once
// Creating and deleting product categories. Deleting one detaches the
// products that name it; a category that is still a parent is refused by its
// children's foreign key.
#include <optional>
#include <string>

#include "db/db_state.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::catalog {

// The row to insert: a fresh "cat-…" id, the trimmed name, the parent as given.
CategoryRow prepare_category(const std::string& name, std::optional<std::string> parent_id);

// One INSERT, without a transaction of its own.
[[nodiscard]] db::DbResult<CategoryRow> create_category_job(db::Connection& c, const CategoryRow& row);
[[nodiscard]] db::DbResult<void> delete_category_job(db::Connection& c, const std::string& category_id);

// erp_create_category, erp_delete_category.
[[nodiscard]] db::DbResult<CategoryRow> create_category(const db::DbState& db, std::string name,
                                          std::optional<std::string> parent_id);
[[nodiscard]] db::DbResult<void> delete_category(const db::DbState& db, std::string category_id);

}  // namespace pelvaro::catalog
