/*
 * Creates warehouses and removes them, each through a public entry that passes a job to the write
 * connection. Creation cleans up the name and code first, then moves the default mark and inserts
 * the row in one transaction. Removal refuses the default warehouse, only deactivates one that has
 * stock, and deletes the row otherwise.
 */
#include "inventory/warehouses.hpp"

#include <fmt/format.h>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::inventory {

// For a non-negative time the number runs from 10 to 99 and repeats every 90 units. At 1700000000
// the remainder is 80, which gives "D-90".
std::string default_warehouse_code(std::int64_t now) { return fmt::format("D-{:02}", now % 90 + 10); }

std::expected<WarehouseRow, std::string> erp_create_warehouse(const db::DbState& db, const std::string& code,
                                                             const std::string& name, std::optional<bool> is_default) {
  std::string trimmed_name = platform::trim(name);
  if (trimmed_name.empty()) return std::unexpected(std::string("Depo adı boş olamaz"));
  std::string trimmed_code = platform::trim(code);
  // A code of blanks counts as none and gets the generated one; " ab1 " is stored as "AB1".
  std::string final_code =
      trimmed_code.empty() ? default_warehouse_code(platform::unix_now()) : platform::to_upper(trimmed_code);
  auto row = db.write([final_code, trimmed_name, flag = is_default.value_or(false)](db::Connection& c) {
    return create_warehouse_job(c, final_code, trimmed_name, flag);
  });
  if (!row) return std::unexpected(row.error().display());
  return std::move(*row);
}

db::DbResult<WarehouseRow> create_warehouse_job(db::Connection& conn, const std::string& code, const std::string& name,
                                                bool is_default) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::string id = fmt::format("wh-{}-{}", platform::unix_now(), platform::uuid_prefix(8));
  const std::int64_t created_at = platform::unix_now();
  // The old marks are cleared before the insert; done afterwards, the update would also take the
  // mark from the new row.
  if (is_default) {
    // Taking the mark from the others may fail without stopping the creation.
    (void)conn.exec("UPDATE warehouses SET is_default = 0");
  }
  auto st =
      TRY(conn.prepare("INSERT INTO warehouses (id, branch_id, code, name, is_default, is_active, created_at)\n"
                       "             VALUES (?1, 'branch-01', ?2, ?3, ?4, 1, ?5)"));
  TRY_VOID(st.bind_all(id, code, name, std::int64_t{is_default ? 1 : 0}, created_at));
  TRY_VOID(st.run());
  TRY_VOID(tx.commit());
  return WarehouseRow{id, "branch-01", code, name, is_default, true};
}

db::DbResult<void> erp_delete_warehouse(const db::DbState& db, const std::string& warehouse_id) {
  return db.write([warehouse_id](db::Connection& c) { return delete_warehouse_job(c, warehouse_id); });
}

db::DbResult<void> delete_warehouse_job(db::Connection& conn, const std::string& warehouse_id) {
  // Statements take effect one by one: this job opens no transaction.
  // An unknown warehouse is not the default one; a read that fails for any
  // other reason ends the job rather than lead to a delete.
  auto is_default = TRY(queries::or_default(queries::warehouse_is_default(conn, warehouse_id), false));
  if (is_default) return std::unexpected(db::DbError::validation("Varsayılan ana depo silinemez."));
  auto has_stock = TRY(queries::warehouse_has_stock(conn, warehouse_id));
  const auto run = [&](const char* sql) -> db::DbResult<void> {
    auto st = TRY(conn.prepare(sql));
    TRY_VOID(st.bind_all(warehouse_id));
    return st.run();
  };
  // With stock present the warehouse and its stock rows stay in place, and only the active flag is
  // cleared.
  if (has_stock) return run("UPDATE warehouses SET is_active = 0 WHERE id = ?1");
  (void)run("DELETE FROM warehouse_stocks WHERE warehouse_id = ?1");
  // Stock rows that remain are removed first, since they refer to the warehouse. Their delete's
  // result is dropped, so this statement alone decides the answer.
  return run("DELETE FROM warehouses WHERE id = ?1");
}

}  // namespace pelvaro::inventory
