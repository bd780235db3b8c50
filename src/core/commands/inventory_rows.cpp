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

// Adds the warehouse and variant stock commands with the inventory functions bound directly, the
// database handle first and the call's arguments after it. The binders are positional: the key
// names what is read from the payload, while the place in the list decides which parameter
// receives it. All are task commands outside any lane, so two of them dispatched together may
// overlap on the pool.
void add_inventory_rows(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("erp_list_warehouses", inventory::list_warehouses, db_handle));
  // Code and name use text_arg, which carries a text kind and a Turkish label besides the key, so
  // a copied line needs all three changed. The default flag is a plain optional.
  t.push_back(task_command("erp_create_warehouse", inventory::erp_create_warehouse, db_handle,
                           text_arg("code", platform::TextKind::Code, "Depo kodu"),
                           text_arg("name", platform::TextKind::Name, "Depo adı"), arg<std::optional<bool>>("isDefault")));
  t.push_back(task_command("erp_delete_warehouse", inventory::erp_delete_warehouse, db_handle,
                           arg<Text>("warehouseId")));
  t.push_back(task_command("erp_get_warehouse_stocks", inventory::warehouse_stocks, db_handle,
                           arg<Text>("warehouseId")));
  // The three ids share one type, so their order here is all that keeps source, target and product
  // apart.
  t.push_back(task_command("erp_execute_stock_transfer", inventory::erp_execute_stock_transfer, db_handle,
                           arg<Text>("fromWarehouseId"), arg<Text>("toWarehouseId"), arg<Text>("productId"),
                           arg<double>("quantity"), arg<OptText>("notes")));
  t.push_back(task_command("erp_execute_bulk_stock_transfer", inventory::erp_execute_bulk_stock_transfer, db_handle,
                           arg<Text>("fromWarehouseId"), arg<Text>("toWarehouseId"),
                           arg<std::vector<StockTransferItemInput>>("items"), arg<OptText>("notes")));
  // The whole count arrives as one object under the key "payload", so its fields are not looked up
  // at the top level of the call.
  t.push_back(task_command("erp_execute_stock_count", inventory::erp_execute_stock_count, db_handle,
                           arg<ExecuteStockCountPayload>("payload")));
  t.push_back(task_command("erp_bulk_update_stocks", inventory::erp_bulk_update_stocks, db_handle,
                           arg<std::vector<BulkStockUpdateItem>>("items"), arg<OptText>("warehouseId")));
  t.push_back(task_command("get_variant_stock", inventory::variant_stock, db_handle, arg<Text>("variantId")));
  // The limit is unsigned, so the function never receives a negative one.
  t.push_back(task_command("get_stock_history", inventory::get_stock_history, db_handle, arg<Text>("variantId"),
                           arg<std::optional<std::uint64_t>>("limit")));
  // Reason and reference are both optional strings, so an exchange of the two would go unnoticed
  // by the compiler.
  t.push_back(task_command("record_stock_adjustment", inventory::record_stock_adjustment, db_handle,
                           arg<Text>("variantId"), arg<std::int64_t>("delta"), arg<OptText>("reason"),
                           arg<OptText>("referenceId")));
  t.push_back(task_command("reconcile_stock_with_server", inventory::reconcile_stock_with_server, db_handle,
                           arg<Text>("variantId"), arg<std::int64_t>("serverBaseline"),
                           arg<std::int64_t>("serverSnapshotTimestamp")));
}

}  // namespace pelvaro::core
