/*
 * Lists warehouses and their stock, and turns a warehouse text from a caller into a stored id.
 * Functions that take a connection do the reading; those that take the DbState borrow a connection
 * through pooled and run such a read, or a statement of their own, on it. Warehouse rows share one
 * column list and one row reader, which have to change together.
 */
#include "queries/inventory_queries.hpp"

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

namespace {
// The trailing space matters, as the WHERE clause is appended directly. The order of the columns
// is the one warehouse_row reads by index.
constexpr std::string_view kWarehouseColumns = "SELECT id, branch_id, code, name, is_default, is_active FROM warehouses ";
}  // namespace

db::DbResult<WarehouseRow> warehouse_row(const Row& r) {
  WarehouseRow w;
  w.id = TRY(r.text(0));
  w.branch_id = TRY(r.text(1));
  w.code = TRY(r.text(2));
  w.name = TRY(r.text(3));
  w.is_default = TRY(r.flag(4));
  w.is_active = TRY(r.flag(5));
  return w;
}

db::DbResult<std::vector<WarehouseRow>> list_active_warehouses(db::Connection& conn, WarehouseOrder order) {
  // Both texts are built once, on the first call, and shared by later calls; initialising a local
  // static is thread-safe in C++.
  static const std::string by_code = std::string(kWarehouseColumns) + "WHERE is_active = 1 ORDER BY code ASC";
  static const std::string default_first =
      std::string(kWarehouseColumns) + "WHERE is_active = 1 ORDER BY is_default DESC, code ASC";
  return query_list(conn, order == WarehouseOrder::ByCode ? by_code : default_first, warehouse_row);
}

db::DbResult<std::optional<WarehouseRow>> find_active_warehouse(db::Connection& conn, std::string_view text) {
  static const std::string sql =
      std::string(kWarehouseColumns) + "WHERE is_active = 1 AND (id = ?1 OR code = ?1) LIMIT 1";
  // ?1 stands twice in the statement but is one parameter, so the trimmed text is bound once.
  // or_absent turns the missing row into an empty optional and leaves other errors as they are.
  return or_absent(query_row(conn, sql, warehouse_row, platform::trim(text)));
}

db::DbResult<std::optional<std::string>> resolve_warehouse_id(db::Connection& conn, std::string_view text) {
  const std::string trimmed = platform::trim(text);
  if (trimmed.empty()) return std::optional<std::string>{};
  // These two words are tested before ids and codes, so "1" gives the first active warehouse even
  // when another one has the code "1". Without any active warehouse the lookup below still runs,
  // and it finds none either because it asks for active ones too.
  if (trimmed == "1" || platform::ascii_iequals(trimmed, "default")) {
    auto id = TRY(or_absent(first_active_warehouse_id(conn)));
    if (id) return id;
  }
  return or_absent(query_row(conn, "SELECT id FROM warehouses WHERE is_active = 1 AND (id = ?1 OR code = ?1) LIMIT 1",
                             text_column, trimmed));
}

db::DbResult<std::vector<WarehouseRow>> pooled_active_warehouses(const db::DbState& db) {
  return pooled(db, [](db::Connection& c) { return list_active_warehouses(c, WarehouseOrder::ByCode); });
}

db::DbResult<std::vector<WarehouseStockRow>> pooled_warehouse_stocks(const db::DbState& db,
                                                                            std::string warehouse_id) {
  return pooled(db, [&](db::Connection& c) {
    return query_list(
        c,
        "SELECT ws.id, ws.warehouse_id, w.name AS warehouse_name, ws.product_id, p.code AS product_code, "
        "p.name AS product_name, ws.quantity, u.code AS unit_code "
        "FROM warehouse_stocks ws "
        "JOIN warehouses w ON ws.warehouse_id = w.id "
        "JOIN products p ON ws.product_id = p.id "
        "JOIN units u ON p.unit_id = u.id "
        "WHERE ws.warehouse_id = ?1 "
        "ORDER BY p.name ASC",
        [](const Row& r) -> db::DbResult<WarehouseStockRow> {
          // Indexes follow the SELECT list above, so a column added in the middle shifts those
          // after it. A column that cannot be read fails the whole list instead of leaving out its
          // row.
          WarehouseStockRow s;
          s.id = TRY(r.text(0));
          s.warehouse_id = TRY(r.text(1));
          s.warehouse_name = TRY(r.opt_text(2));
          s.product_id = TRY(r.text(3));
          s.product_code = TRY(r.text(4));
          s.product_name = TRY(r.text(5));
          s.quantity = TRY(r.real(6));
          s.unit_code = TRY(r.text(7));
          return s;
        },
        warehouse_id);
  });
}

db::DbResult<std::int64_t> pooled_variant_stock(const db::DbState& db, std::string variant_id) {
  return pooled(db, [&](db::Connection& c) {
    return variant_stock(c, variant_id);
  });
}

}  // namespace pelvaro::queries
