// The inventory page's dialogs: the one open dialog of the page, and the
// import, which keeps what it read while closed.
import { BulkStockDialog } from "./BulkStockDialog";
import { CategoriesDialog } from "./CategoriesDialog";
import { DeleteProductDialog } from "./DeleteProductDialog";
import { ImportDialog } from "./import/ImportDialog";
import { ALL } from "./inventoryLogic";
import { LabelDialog } from "./LabelDialog";
import { MatrixDialog } from "./MatrixDialog";
import { ProductFormDialog } from "./ProductFormDialog";
import { StockCountDialog } from "./StockCountDialog";
import { TransferDialog } from "./TransferDialog";
import type { Inventory } from "./useInventory";
import { WarehousesDialog } from "./WarehousesDialog";

export function InventoryDialogs({ inventory: inv }: { inventory: Inventory }) {
  const { dialog, closeDialog, categories, units, warehouses, products } = inv;
  return (
    <>
      {dialog?.kind === "new" && (
        <ProductFormDialog
          key="new"
          mode={{ kind: "new" }}
          initial={inv.newForm()}
          categories={categories}
          units={units}
          onChange={inv.rememberChoices}
          onGenerateBarcode={inv.freshBarcode}
          onSubmit={inv.saveNew}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "edit" && (
        <ProductFormDialog
          key={dialog.product.id}
          mode={{ kind: "edit", product: dialog.product }}
          initial={inv.editForm(dialog.product)}
          categories={categories}
          units={units}
          onGenerateBarcode={inv.freshBarcode}
          onSubmit={(form, storedBarcodes) => inv.saveEdit(dialog.product, storedBarcodes, form)}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "delete" && <DeleteProductDialog product={dialog.product} onConfirm={() => inv.removeOne(dialog.product)} onClose={closeDialog} />}
      {dialog?.kind === "categories" && (
        <CategoriesDialog categories={categories} counts={inv.perCategory} onAdd={inv.addCategory} onDelete={inv.deleteCategory} onClose={closeDialog} />
      )}
      {dialog?.kind === "label" && <LabelDialog product={dialog.product} onPrint={() => inv.printLabel(dialog.product)} onClose={closeDialog} />}
      <ImportDialog open={inv.importOpen} categories={categories} units={units} onSaved={inv.imported} onClose={() => inv.setImportOpen(false)} />
      {dialog?.kind === "warehouses" && (
        <WarehousesDialog warehouses={warehouses} onAdd={inv.addWarehouse} onDelete={inv.deleteWarehouse} onClose={closeDialog} />
      )}
      {dialog?.kind === "transfer" && (
        <TransferDialog
          products={products}
          warehouses={warehouses}
          startWith={dialog.product}
          sourceStocks={inv.sourceStocks}
          onSourceStocks={inv.setSourceStocks}
          onDone={inv.transferDone}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "count" && (
        <StockCountDialog
          product={dialog.product}
          warehouses={warehouses}
          startWarehouse={dialog.warehouseId}
          listedIn={inv.listedIn}
          onSubmit={(request) => inv.count(dialog.product, request)}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "matrix" && (
        <MatrixDialog
          product={dialog.product}
          onSaved={(result) => {
            // The variants' pieces belong to no warehouse: they count in the
            // list over every warehouse, and only this row changed.
            if (inv.warehouseFilter === ALL) {
              const id = dialog.product.id;
              inv.productList.update((rows) => rows.map((r) => (r.id === id ? { ...r, total_stock: r.total_stock + result.total_stock_added } : r)));
            }
            closeDialog();
          }}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "bulk" && (
        <BulkStockDialog
          products={products}
          warehouses={warehouses}
          startWarehouse={dialog.warehouseId}
          listedIn={inv.listedIn}
          onSubmit={inv.bulkStock}
          onClose={closeDialog}
        />
      )}
    </>
  );
}
