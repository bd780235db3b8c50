/*
 * Creates and deletes categories as jobs handed to the database's writer. Creating prepares the
 * whole row first, id included, and the job then checks the parent and inserts it; the same row is
 * the answer. Deleting changes two tables, so that job opens a transaction of its own.
 */
#include "catalog/categories.hpp"

#include <fmt/format.h>

#include "catalog/catalog_ids.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/clock.hpp"
#include "platform/text.hpp"
#include "queries/catalog_lookups.hpp"

namespace pelvaro::catalog {

CategoryRow prepare_category(const std::string& name, std::optional<std::string> parent_id) {
  return CategoryRow{new_category_id(platform::unix_now()), platform::trim(name), std::move(parent_id)};
}

db::DbResult<CategoryRow> create_category_job(db::Connection& c, const CategoryRow& row) {
  // Asked first so that an unknown parent is answered with a message naming it. An absent parent
  // skips the test and is stored as NULL; an empty text is not absent and is looked up.
  if (row.parent_id && !TRY(queries::category_exists(c, *row.parent_id))) {
    return std::unexpected(db::DbError::not_found(fmt::format("Üst kategori bulunamadı: {}", *row.parent_id)));
  }
  TRY_VOID(execute(c, "INSERT INTO categories (id, name, parent_id) VALUES (?1, ?2, ?3)", row.id, row.name,
                   row.parent_id));
  return row;
}

db::DbResult<void> delete_category_job(db::Connection& c, const std::string& category_id) {
  // Products let go of the category before it is deleted, and both changes wait for the commit: if
  // the DELETE is refused, the function returns before it and the detaching is not committed
  // either.
  auto tx = TRY(db::Transaction::begin(c));
  TRY_VOID(execute(c, "UPDATE products SET category_id = NULL WHERE category_id = ?1", category_id));
  TRY_VOID(execute(c, "DELETE FROM categories WHERE id = ?1", category_id));
  return tx.commit();
}

db::DbResult<CategoryRow> create_category(const db::DbState& db, std::string name,
                                          std::optional<std::string> parent_id) {
  // The row is built while the job is being made, so the id and its time are those of the call,
  // not of the moment the job runs.
  return db.write([row = prepare_category(name, std::move(parent_id))](db::Connection& c) {
    return create_category_job(c, row);
  });
}

db::DbResult<void> delete_category(const db::DbState& db, std::string category_id) {
  return db.write([id = std::move(category_id)](db::Connection& c) { return delete_category_job(c, id); });
}

}  // namespace pelvaro::catalog
