#include "queries/inventory_lookups.hpp"

#include "queries/runner.hpp"

namespace pelvaro::queries {
namespace {
constexpr std::string_view kWarehouseActive = "SELECT EXISTS(SELECT 1 FROM warehouses WHERE id = ?1 AND is_active = 1)";
constexpr std::string_view kProductLevelStock =
    "SELECT COALESCE(SUM(quantity), 0.0) FROM warehouse_stocks WHERE warehouse_id = ?1 AND product_id = ?2 AND "
    "variant_id IS NULL";
constexpr std::string_view kVariantStock = "SELECT stock_quantity FROM product_variants WHERE id = ?1;";
}  // namespace

db::DbResult<bool> delete_warehouse_is_default(db::Connection& conn, std::string_view warehouse_id) {
  return or_default(query_row(conn, "SELECT is_default FROM warehouses WHERE id = ?1", flag_column, warehouse_id),
                    false);
}

db::DbResult<bool> delete_warehouse_has_stock(db::Connection& conn, std::string_view warehouse_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM warehouse_stocks WHERE warehouse_id = ?1 AND quantity != 0)",
                   boolean_column, warehouse_id);
}

db::DbResult<bool> stock_count_warehouse_exists(db::Connection& conn, std::string_view warehouse_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM warehouses WHERE id = ?1)", boolean_column, warehouse_id);
}

db::DbResult<bool> stock_count_product_exists(db::Connection& conn, std::string_view product_id) {
  return query_row(conn, "SELECT EXISTS(SELECT 1 FROM products WHERE id = ?1)", boolean_column, product_id);
}

db::DbResult<double> stock_count_current_quantity(db::Connection& conn, std::string_view warehouse_id,
                                                  std::string_view product_id) {
  return query_row(conn, kProductLevelStock, real_column, warehouse_id, product_id);
}

db::DbResult<bool> transfer_source_active(db::Connection& conn, std::string_view warehouse_id) {
  return query_row(conn, kWarehouseActive, boolean_column, warehouse_id);
}

db::DbResult<bool> transfer_warehouse_active(db::Connection& conn, std::string_view warehouse_id) {
  return query_row(conn, kWarehouseActive, boolean_column, warehouse_id);
}

db::DbResult<double> transfer_source_stock(db::Connection& conn, std::string_view warehouse_id,
                                           std::string_view product_id) {
  return query_row(conn, kProductLevelStock, real_column, warehouse_id, product_id);
}

db::DbResult<bool> bulk_transfer_source_active(db::Connection& conn, std::string_view warehouse_id) {
  return query_row(conn, kWarehouseActive, boolean_column, warehouse_id);
}

db::DbResult<bool> bulk_transfer_warehouse_active(db::Connection& conn, std::string_view warehouse_id) {
  return query_row(conn, kWarehouseActive, boolean_column, warehouse_id);
}

db::DbResult<double> bulk_transfer_source_stock(db::Connection& conn, std::string_view warehouse_id,
                                                std::string_view product_id) {
  return query_row(conn, kProductLevelStock, real_column, warehouse_id, product_id);
}

db::DbResult<std::optional<double>> product_stock_total(db::Connection& conn, std::string_view product_id) {
  // warehouse_stocks is indexed by (warehouse_id, product_id): the sum walks
  // the warehouses (every row's warehouse is one of them) and searches that
  // index once per warehouse instead of reading the whole table.
  return query_row(conn,
                   "SELECT CASE WHEN COUNT(*) = 0 THEN 0.0 ELSE SUM(quantity) END FROM warehouse_stocks "
                   "WHERE warehouse_id IN (SELECT id FROM warehouses) AND product_id = ?1",
                   [](const Row& r) { return r.opt_real(0); }, product_id);
}

db::DbResult<std::string> bulk_update_default_warehouse(db::Connection& conn) {
  return or_default(query_row(conn, kDefaultWarehouseSql, text_column), kFallbackWarehouseId);
}

db::DbResult<std::int64_t> adjustment_current_stock(db::Connection& conn, std::string_view variant_id) {
  return query_row(conn, kVariantStock, integer_column, variant_id);
}

db::DbResult<std::int64_t> reconcile_current_stock(db::Connection& conn, std::string_view variant_id) {
  return query_row(conn, kVariantStock, integer_column, variant_id);
}

db::DbResult<std::int64_t> reconcile_pending_delta_sum(db::Connection& conn, std::string_view variant_id,
                                                       std::int64_t snapshot_time) {
  return query_row(conn,
                   "SELECT COALESCE(SUM(delta), 0)\n"
                   "         FROM stock_movements\n"
                   "         WHERE variant_id = ?1\n"
                   "           AND created_at > ?2\n"
                   "           AND COALESCE(reference_id, '') != 'SERVER_RECONCILIATION';",
                   integer_column, variant_id, snapshot_time);
}

}  // namespace pelvaro::queries
