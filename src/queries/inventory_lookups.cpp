/*
 * Answers small questions about warehouses, stock rows and variants, each query sent through
 * query_row on the caller's connection. Yes-or-no checks mostly use SELECT EXISTS, which gives a
 * row holding 0 or 1 even on an empty table, so false is an answer and not a missing row. Lookups
 * that read a column directly have no row when nothing matches, and that is an error unless
 * or_default or or_not_found turns it into something else. given_or_default_warehouse builds on
 * three of the other lookups to choose where a write goes.
 */
#include "queries/inventory_lookups.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

[[nodiscard]] db::DbResult<std::string> default_warehouse_id(db::Connection& conn) {
  return query_row(conn, "SELECT id FROM warehouses WHERE is_default = 1 AND is_active = 1 LIMIT 1", text_column);
}

[[nodiscard]] db::DbResult<std::string> first_active_warehouse_id(db::Connection& conn) {
  return query_row(conn,
                   "SELECT id FROM warehouses WHERE is_active = 1 ORDER BY is_default DESC, created_at ASC LIMIT 1;",
                   text_column);
}

[[nodiscard]] db::DbResult<bool> stock_count_exists(db::Connection& conn, std::string_view count_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM stock_counts WHERE id = ?1)", boolean_column, count_id);
}

[[nodiscard]] db::DbResult<bool> warehouse_exists(db::Connection& conn, std::string_view warehouse_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM warehouses WHERE id = ?1)", boolean_column, warehouse_id);
}

[[nodiscard]] db::DbResult<std::string> given_or_default_warehouse(db::Connection& conn, const std::optional<std::string>& given,
                                                                   bool active_only) {
  // Blank text counts as not given: "  " goes on to the default warehouse, while " w2 " is looked
  // up and returned as "w2".
  if (given && !platform::is_blank(*given)) {
    std::string id = platform::trim(*given);
    // Just one of the two checks runs. TRY hands on a failing statement as its own error, so
    // NotFound means that the lookup ran and had no match.
    if (!TRY(active_only ? warehouse_is_active(conn, id) : warehouse_exists(conn, id))) {
      return std::unexpected(db::DbError::not_found(fmt::format("Depo bulunamadı: {}", id)));
    }
    return id;
  }
  // active_only needs no check on this path, since the default lookup itself asks for an active
  // warehouse. The fallback id is returned without being looked up.
  return or_default(default_warehouse_id(conn), kFallbackWarehouseId);
}

[[nodiscard]] db::DbResult<bool> warehouse_is_active(db::Connection& conn, std::string_view warehouse_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM warehouses WHERE id = ?1 AND is_active = 1)", boolean_column,
                   warehouse_id);
}

[[nodiscard]] db::DbResult<bool> warehouse_is_default(db::Connection& conn, std::string_view warehouse_id) {
  // Reads the flag itself instead of using EXISTS, so an unknown warehouse can be told from one
  // that is not the default.
  return query_row(conn, "SELECT is_default FROM warehouses WHERE id = ?1", flag_column, warehouse_id);
}

[[nodiscard]] db::DbResult<bool> warehouse_has_stock(db::Connection& conn, std::string_view warehouse_id) {
  // Rows are tested one by one and not summed: a quantity of -3 counts as stock, and so do two
  // rows of +5 and -5.
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM warehouse_stocks WHERE warehouse_id = ?1 AND quantity != 0)",
                   boolean_column, warehouse_id);
}

[[nodiscard]] db::DbResult<double> product_stock_in_warehouse(db::Connection& conn, std::string_view warehouse_id,
                                                std::string_view product_id) {
  // The sum has one result row even when no stock row matches; it is NULL then, and COALESCE makes
  // it 0.0. A product with 4 on its own row and 6 on variant rows gives 4 here and 10 in
  // product_stock_total, if all of them lie in this warehouse.
  return query_row(conn,
                   "SELECT COALESCE(SUM(quantity), 0.0) FROM warehouse_stocks WHERE warehouse_id = ?1 AND "
                   "product_id = ?2 AND variant_id IS NULL",
                   real_column, warehouse_id, product_id);
}

[[nodiscard]] db::DbResult<bool> product_stock_row_exists(db::Connection& conn, std::string_view warehouse_id,
                                            std::string_view product_id) {
  // Tells a stored row with quantity 0 from no row at all; product_stock_in_warehouse gives 0.0
  // for both.
  return query_row(conn,
                   "SELECT EXISTS(SELECT 1 FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND "
                   "variant_id IS NULL)",
                   boolean_column, warehouse_id, product_id);
}

// The empty case is chosen by COUNT and not by COALESCE on the sum, because COALESCE would also
// turn a sum that is not a number into 0.0 and hide it from the caller.
[[nodiscard]] db::DbResult<std::optional<double>> product_stock_total(db::Connection& conn, std::string_view product_id) {
  // warehouse_stocks is indexed by (warehouse_id, product_id): the sum walks
  // the warehouses (every row's warehouse is one of them) and searches that
  // index once per warehouse instead of reading the whole table.
  return query_row(conn,
                   "SELECT CASE WHEN COUNT(*) = 0 THEN 0.0 ELSE SUM(quantity) END FROM warehouse_stocks "
                   "WHERE warehouse_id IN (SELECT id FROM warehouses) AND product_id = ?1",
                   [](const Row& r) { return r.opt_real(0); }, product_id);
}

db::DbResult<std::int64_t> variant_stock(db::Connection& conn, std::string_view variant_id) {
  return or_not_found(
      query_row(conn, "SELECT stock_quantity FROM product_variants WHERE id = ?1;", integer_column, variant_id),
      fmt::format("Varyant bulunamadı: {}", variant_id));
}

[[nodiscard]] db::DbResult<std::int64_t> variant_movements_since(db::Connection& conn, std::string_view variant_id,
                                                   std::int64_t since) {
  // COALESCE on reference_id keeps movements without a reference: NULL != 'text' is NULL in SQL
  // and would drop them. With since = 1000, +5 at 1000, -2 at 1001 and +4 at 1002 give 2, as the
  // first is not strictly later.
  return query_row(conn,
                   "SELECT COALESCE(SUM(delta), 0)\n"
                   "         FROM stock_movements\n"
                   "         WHERE variant_id = ?1\n"
                   "           AND created_at > ?2\n"
                   "           AND COALESCE(reference_id, '') != 'SERVER_RECONCILIATION';",
                   integer_column, variant_id, since);
}

}  // namespace pelvaro::queries
