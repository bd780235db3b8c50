// Inventory commands.
#include "core/command.hpp"
#include "json/types/inventory_types.hpp"

namespace pelvaro::core {

void add_inventory_commands(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("erp_list_warehouses", pending, db_handle));
  t.push_back(task_command("erp_create_warehouse", pending, arg<Text>("code"), arg<Text>("name"),
                           arg<std::optional<bool>>("isDefault"), db_handle));
  t.push_back(task_command("erp_delete_warehouse", pending, arg<Text>("warehouseId"), db_handle));
  t.push_back(task_command("erp_get_warehouse_stocks", pending, arg<Text>("warehouseId"), db_handle));
  t.push_back(task_command("erp_execute_stock_transfer", pending, arg<Text>("fromWarehouseId"),
                           arg<Text>("toWarehouseId"), arg<Text>("productId"), arg<double>("quantity"),
                           arg<OptText>("notes"), db_handle));
  t.push_back(task_command("erp_execute_bulk_stock_transfer", pending, arg<Text>("fromWarehouseId"),
                           arg<Text>("toWarehouseId"), arg<std::vector<StockTransferItemInput>>("items"),
                           arg<OptText>("notes"), db_handle));
  t.push_back(task_command("erp_execute_stock_count", pending, arg<ExecuteStockCountPayload>("payload"), db_handle));
  t.push_back(task_command("erp_bulk_update_stocks", pending, arg<std::vector<BulkStockUpdateItem>>("items"),
                           arg<OptText>("warehouseId"), db_handle));
  t.push_back(task_command("get_variant_stock", pending, db_handle, arg<Text>("variantId")));
  t.push_back(task_command("get_stock_history", pending, db_handle, arg<Text>("variantId"),
                           arg<std::optional<std::uint64_t>>("limit")));
  t.push_back(task_command("record_stock_adjustment", pending, db_handle, arg<Text>("variantId"),
                           arg<std::int64_t>("delta"), arg<OptText>("reason"), arg<OptText>("referenceId")));
  t.push_back(task_command("reconcile_stock_with_server", pending, db_handle, arg<Text>("variantId"),
                           arg<std::int64_t>("serverBaseline"), arg<std::int64_t>("serverSnapshotTimestamp")));
}

}  // namespace pelvaro::core
