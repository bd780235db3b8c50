// Inventory commands.
#include "core/command.hpp"
#include "inventory/bulk_stock_update.hpp"
#include "inventory/inventory_listings.hpp"
#include "inventory/stock_count.hpp"
#include "inventory/stock_transfer.hpp"
#include "inventory/variant_stock.hpp"
#include "inventory/warehouses.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::core {

// Adds the warehouse and variant stock commands to the table in two styles. Some entries bind an
// inventory function directly; the others go through a lambda that takes the call's arguments
// first and the database last, then calls the function with the database first. For those the
// binder list follows the lambda's order, not that of the function. None is put in a lane, so the
// dispatcher sets no order between two stock commands.
void add_inventory_commands(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("erp_list_warehouses", inventory::list_warehouses, db_handle));
  // The lambda turns (code, name, isDefault, db) into (db, code, name, isDefault). Code and name
  // are both strings, so swapping them in one of the lists would still compile.
  t.push_back(task_command(
      "erp_create_warehouse",
      [](const Text& code, const Text& name, std::optional<bool> is_default, const db::DbState& db) {
        return inventory::erp_create_warehouse(db, code, name, is_default);
      },
      arg<Text>("code"), arg<Text>("name"), arg<std::optional<bool>>("isDefault"), db_handle));
  t.push_back(task_command(
      "erp_delete_warehouse",
      [](const Text& id, const db::DbState& db) { return inventory::erp_delete_warehouse(db, id); },
      arg<Text>("warehouseId"), db_handle));
  t.push_back(task_command("erp_get_warehouse_stocks", inventory::warehouse_stocks, arg<Text>("warehouseId"),
                           db_handle));
  // Source, target and product are three strings in a row, so the compiler cannot catch a mix-up:
  // with the first two swapped, the transfer would run in the opposite direction. The lambda, the
  // inner call and the binders must agree on the order.
  t.push_back(task_command(
      "erp_execute_stock_transfer",
      [](const Text& from, const Text& to, const Text& product, double quantity, const OptText& notes,
         const db::DbState& db) { return inventory::erp_execute_stock_transfer(db, from, to, product, quantity, notes); },
      arg<Text>("fromWarehouseId"), arg<Text>("toWarehouseId"), arg<Text>("productId"), arg<double>("quantity"),
      arg<OptText>("notes"), db_handle));
  // One source, one target and one optional note cover the whole list of items, so a call cannot
  // mix warehouse pairs.
  t.push_back(task_command(
      "erp_execute_bulk_stock_transfer",
      [](const Text& from, const Text& to, const std::vector<StockTransferItemInput>& items, const OptText& notes,
         const db::DbState& db) { return inventory::erp_execute_bulk_stock_transfer(db, from, to, items, notes); },
      arg<Text>("fromWarehouseId"), arg<Text>("toWarehouseId"), arg<std::vector<StockTransferItemInput>>("items"),
      arg<OptText>("notes"), db_handle));
  t.push_back(task_command(
      "erp_execute_stock_count",
      [](const ExecuteStockCountPayload& payload, const db::DbState& db) {
        return inventory::erp_execute_stock_count(db, payload);
      },
      arg<ExecuteStockCountPayload>("payload"), db_handle));
  // The optional warehouse stands beside the list and is handed over once for all its items.
  t.push_back(task_command(
      "erp_bulk_update_stocks",
      [](const std::vector<BulkStockUpdateItem>& items, const OptText& warehouse, const db::DbState& db) {
        return inventory::erp_bulk_update_stocks(db, items, warehouse);
      },
      arg<std::vector<BulkStockUpdateItem>>("items"), arg<OptText>("warehouseId"), db_handle));
  t.push_back(task_command("get_variant_stock", inventory::variant_stock, db_handle, arg<Text>("variantId")));
  t.push_back(task_command("get_stock_history", inventory::get_stock_history, db_handle, arg<Text>("variantId"),
                           arg<std::optional<std::uint64_t>>("limit")));
  // The delta is signed, so one command can carry both an increase and a decrease, such as 5 or
  // -3.
  t.push_back(task_command("record_stock_adjustment", inventory::record_stock_adjustment, db_handle, arg<Text>("variantId"),
                           arg<std::int64_t>("delta"), arg<OptText>("reason"), arg<OptText>("referenceId")));
  // Baseline and timestamp are both 64-bit integers side by side; swapped binders would compile
  // and pass the time as a stock figure.
  t.push_back(task_command("reconcile_stock_with_server", inventory::reconcile_stock_with_server, db_handle, arg<Text>("variantId"),
                           arg<std::int64_t>("serverBaseline"), arg<std::int64_t>("serverSnapshotTimestamp")));
}

}  // namespace pelvaro::core
