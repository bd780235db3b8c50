#pragma once
// Warehouses and stock: the lines of bulk stock updates and transfers, one
// stock count, the listing rows (warehouse stock, warehouses, categories,
// units), a variant's movement history, and the answers of a stock
// adjustment and of a reconciliation with the server's figure.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace pelvaro {

// One element of `items` of erp_bulk_update_stocks: set this product's
// stock at the warehouse to `quantity`.
struct BulkStockUpdateItem {
  std::string product_id;
  double quantity = 0;
  friend bool operator==(const BulkStockUpdateItem&, const BulkStockUpdateItem&) = default;
};

// One element of `items` of erp_execute_bulk_stock_transfer. The front-end
// sends the product either as "product_id" or as "productId".
struct StockTransferItemInput {
  std::string product_id;
  double quantity = 0;
  friend bool operator==(const StockTransferItemInput&, const StockTransferItemInput&) = default;
};

// One variant's counted pieces in a count of its model.
struct StockCountVariantLine {
  std::string variant_id;
  double counted_quantity = 0;
  friend bool operator==(const StockCountVariantLine&, const StockCountVariantLine&) = default;
};

// The `payload` of erp_execute_stock_count. A model is counted by its
// variants (`variants`, one figure each); `counted_quantity` is then unused.
struct ExecuteStockCountPayload {
  std::string warehouse_id;
  std::string product_id;
  double counted_quantity = 0;
  std::optional<std::string> notes;
  std::optional<std::vector<StockCountVariantLine>> variants;
  // The form's own id for the document: a count sent again under it (after
  // a lost answer) answers the document already written.
  std::optional<std::string> count_id;
  friend bool operator==(const ExecuteStockCountPayload&, const ExecuteStockCountPayload&) = default;
};

// One stock row of erp_get_warehouse_stocks.
struct WarehouseStockRow {
  std::string id;
  std::string warehouse_id;
  std::optional<std::string> warehouse_name;
  std::string product_id;
  std::string product_code;
  std::string product_name;
  double quantity = 0;
  std::string unit_code;
  friend bool operator==(const WarehouseStockRow&, const WarehouseStockRow&) = default;
};

// A warehouse (erp_list_warehouses, erp_create_warehouse).
struct WarehouseRow {
  std::string id;
  std::string branch_id;
  std::string code;
  std::string name;
  bool is_default = false;
  bool is_active = true;
  friend bool operator==(const WarehouseRow&, const WarehouseRow&) = default;
};

// A category (erp_list_categories, erp_create_category).
struct CategoryRow {
  std::string id;
  std::string name;
  std::optional<std::string> parent_id;  // none: a top-level category
  friend bool operator==(const CategoryRow&, const CategoryRow&) = default;
};

// A unit of measure (erp_list_units).
struct UnitRow {
  std::string id;
  std::string name;  // "Adet"
  std::string code;  // "ADET"
  friend bool operator==(const UnitRow&, const UnitRow&) = default;
};

// One row of stock_movements as get_stock_history answers it. `reason` is
// the stored text as it stands: normally a StockMovementReason text, but
// matrix entries hold "MATRIX_ENTRY".
struct PendingStockDelta {
  std::string id;
  std::string variant_id;
  std::int64_t delta = 0;
  std::string reason;
  std::optional<std::string> reference_id;
  std::int64_t created_at = 0;
  friend bool operator==(const PendingStockDelta&, const PendingStockDelta&) = default;
};

// The answer of record_stock_adjustment.
struct StockMovementResult {
  std::string movement_id;
  std::string variant_id;
  std::int64_t delta = 0;
  std::int64_t previous_stock = 0;
  std::int64_t new_stock = 0;  // previous_stock + delta
  std::int64_t created_at = 0;
  friend bool operator==(const StockMovementResult&, const StockMovementResult&) = default;
};

// The answer of reconcile_stock_with_server.
struct StockReconciliationResult {
  std::string variant_id;
  std::int64_t server_baseline = 0;
  std::int64_t local_pending_deltas = 0;  // local movements after the server's snapshot
  std::int64_t previous_local_stock = 0;
  std::int64_t final_reconciled_stock = 0;  // server_baseline + local_pending_deltas
  std::int64_t reconciled_at = 0;
  friend bool operator==(const StockReconciliationResult&, const StockReconciliationResult&) = default;
};

// Why a variant's stock moved; stored and sent as its upper-case text.
enum class StockMovementReason : std::uint8_t { Sale, Return, Adjustment, Inbound, Transfer, CountDiff };

// "SALE", "RETURN", "ADJUSTMENT", "INBOUND", "TRANSFER", "COUNT_DIFF".
[[nodiscard]] std::string_view stock_movement_reason_text(StockMovementReason r) noexcept;

// Reads the `reason` text of a stock adjustment: the whole text upper-cased
// with the default Unicode mapping (not trimmed, no Turkish rules) and
// compared with the reason texts; anything else, the empty text included,
// is Sale. Never fails. (An absent reason is Adjustment; the caller applies
// that before calling.)
[[nodiscard]] StockMovementReason parse_stock_movement_reason(std::string_view text);

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct Record<BulkStockUpdateItem> {
  using T = BulkStockUpdateItem;
  static constexpr std::string_view name = "BulkStockUpdateItem";
  static constexpr auto fields = std::tuple{
      field("product_id", &T::product_id),
      field("quantity", &T::quantity),
  };
};

template <>
struct Record<StockTransferItemInput> {
  using T = StockTransferItemInput;
  static constexpr std::string_view name = "StockTransferItemInput";
  static constexpr auto fields = std::tuple{
      field("product_id", &T::product_id).also_key("productId"),
      field("quantity", &T::quantity),
  };
};

template <>
struct Record<StockCountVariantLine> {
  using T = StockCountVariantLine;
  static constexpr std::string_view name = "StockCountVariantLine";
  static constexpr auto fields = std::tuple{
      field("variant_id", &T::variant_id),
      field("counted_quantity", &T::counted_quantity),
  };
};

template <>
struct Record<ExecuteStockCountPayload> {
  using T = ExecuteStockCountPayload;
  static constexpr std::string_view name = "ExecuteStockCountPayload";
  static constexpr auto fields = std::tuple{
      field("warehouse_id", &T::warehouse_id),
      field("product_id", &T::product_id),
      field("counted_quantity", &T::counted_quantity),
      field("notes", &T::notes),
      field("variants", &T::variants).defaulted(),
      field("count_id", &T::count_id).defaulted(),
  };
};


template <>
struct Record<WarehouseStockRow> {
  using T = WarehouseStockRow;
  static constexpr std::string_view name = "WarehouseStockRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("warehouse_id", &T::warehouse_id),
      field("warehouse_name", &T::warehouse_name),
      field("product_id", &T::product_id),
      field("product_code", &T::product_code),
      field("product_name", &T::product_name),
      field("quantity", &T::quantity),
      field("unit_code", &T::unit_code),
  };
};

template <>
struct Record<WarehouseRow> {
  using T = WarehouseRow;
  static constexpr std::string_view name = "WarehouseRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("branch_id", &T::branch_id),
      field("code", &T::code),
      field("name", &T::name),
      field("is_default", &T::is_default),
      field("is_active", &T::is_active),
  };
};

template <>
struct Record<CategoryRow> {
  using T = CategoryRow;
  static constexpr std::string_view name = "CategoryRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("name", &T::name),
      field("parent_id", &T::parent_id),
  };
};

template <>
struct Record<UnitRow> {
  using T = UnitRow;
  static constexpr std::string_view name = "UnitRow";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("name", &T::name),
      field("code", &T::code),
  };
};

template <>
struct Record<PendingStockDelta> {
  using T = PendingStockDelta;
  static constexpr std::string_view name = "PendingStockDelta";
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("variant_id", &T::variant_id),
      field("delta", &T::delta),
      field("reason", &T::reason),
      field("reference_id", &T::reference_id),
      field("created_at", &T::created_at),
  };
};

template <>
struct Record<StockMovementResult> {
  using T = StockMovementResult;
  static constexpr std::string_view name = "StockMovementResult";
  static constexpr auto fields = std::tuple{
      field("movement_id", &T::movement_id),
      field("variant_id", &T::variant_id),
      field("delta", &T::delta),
      field("previous_stock", &T::previous_stock),
      field("new_stock", &T::new_stock),
      field("created_at", &T::created_at),
  };
};

template <>
struct Record<StockReconciliationResult> {
  using T = StockReconciliationResult;
  static constexpr std::string_view name = "StockReconciliationResult";
  static constexpr auto fields = std::tuple{
      field("variant_id", &T::variant_id),
      field("server_baseline", &T::server_baseline),
      field("local_pending_deltas", &T::local_pending_deltas),
      field("previous_local_stock", &T::previous_local_stock),
      field("final_reconciled_stock", &T::final_reconciled_stock),
      field("reconciled_at", &T::reconciled_at),
  };
};

template <>
struct UnitEnum<StockMovementReason> {
  using R = StockMovementReason;
  static constexpr std::string_view name = "StockMovementReason";
  static constexpr std::array variants{
      UnitVariant<R>{"SALE", R::Sale},
      UnitVariant<R>{"RETURN", R::Return},
      UnitVariant<R>{"ADJUSTMENT", R::Adjustment},
      UnitVariant<R>{"INBOUND", R::Inbound},
      UnitVariant<R>{"TRANSFER", R::Transfer},
      UnitVariant<R>{"COUNT_DIFF", R::CountDiff},
  };
};

}  // namespace pelvaro::json
