// The inventory page's dialogs: the one open dialog of the page, and the
// import, which keeps what it read while closed.
import { BulkStockDialog } from "./BulkStockDialog";
import { CategoriesDialog } from "./CategoriesDialog";
import { DeleteProductDialog } from "./DeleteProductDialog";
import { ImportDialog } from "./import/ImportDialog";
import { ALL, isModel } from "./inventoryLogic";
import { LabelDialog } from "./LabelDialog";
import { MatrixDialog } from "./MatrixDialog";
import { ProductFormDialog } from "./ProductFormDialog";
import { StockCountDialog } from "./StockCountDialog";
import { TransferDialog } from "./TransferDialog";
import type { Inventory } from "./useInventory";
import { WarehousesDialog } from "./WarehousesDialog";
import { type ReactNode } from "react";
import type { ProductListRow } from "../../bridge";
import { LoadError } from "../../components/loaded";
import { Modal } from "../../components/modal/Modal";
import { useWholeList } from "./useInventoryData";

// A tool over every product of the scope: the whole list is read when it
// opens (the page itself reads only the pages it draws); until then, or
// when it cannot be read, the tool's window says so.
function WithWholeList({
  title,
  warehouseFilter,
  onClose,
  children,
}: {
  title: string;
  warehouseFilter: string;
  onClose: () => void;
  children: (products: ProductListRow[]) => ReactNode;
}) {
  const list = useWholeList(warehouseFilter);
  if (!list.loading && list.error === null) return <>{children(list.data)}</>;
  return (
    <Modal title={title} onClose={onClose} testId="whole-list-wait">
      {list.error !== null ? (
        <LoadError what="Ürün listesi" error={list.error} onRetry={() => void list.reload()} />
      ) : (
        <p className="text-sm text-zinc-500">Ürün listesi yükleniyor…</p>
      )}
    </Modal>
  );
}

export function InventoryDialogs({ inventory: inv }: { inventory: Inventory }) {
  const { dialog, closeDialog, categories, units, warehouses } = inv;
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
      {dialog?.kind === "delete" && <DeleteProductDialog product={dialog.product} onConfirm={(hasHistory) => inv.removeOne(dialog.product, hasHistory)} onClose={closeDialog} />}
      {dialog?.kind === "categories" && (
        <CategoriesDialog categories={categories} counts={inv.perCategory} onAdd={inv.addCategory} onDelete={inv.deleteCategory} onClose={closeDialog} />
      )}
      {dialog?.kind === "label" && <LabelDialog product={dialog.product} onPrint={() => inv.printLabel(dialog.product)} onClose={closeDialog} />}
      <ImportDialog open={inv.importOpen} categories={categories} units={units} onSaved={inv.imported} onClose={() => inv.setImportOpen(false)} />
      {dialog?.kind === "warehouses" && (
        <WarehousesDialog warehouses={warehouses} onAdd={inv.addWarehouse} onDelete={inv.deleteWarehouse} onClose={closeDialog} />
      )}
      {dialog?.kind === "transfer" && (
        <WithWholeList title="Depo Transferi" warehouseFilter={ALL} onClose={closeDialog}>
          {(products) => (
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
        </WithWholeList>
      )}
      {dialog?.kind === "count" && (
        <StockCountDialog
          product={dialog.product}
          warehouses={warehouses}
          startWarehouse={dialog.warehouseId}
          // A model's listed figure holds its variants' pieces: its warehouse row is read.
          listedIn={isModel(dialog.product) ? null : inv.listedIn}
          onSubmit={(request) => inv.count(dialog.product, request)}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "matrix" && (
        <MatrixDialog
          product={dialog.product}
          onSaved={() => inv.matrixSaved(dialog.product)}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "bulk" && (
        <WithWholeList title="Toplu Stok Girişi & Güncelleme" warehouseFilter={ALL} onClose={closeDialog}>
          {(products) => (
            // The figures are the warehouse rows as the core holds them.
            <BulkStockDialog
              products={products}
              warehouses={warehouses}
              startWarehouse={dialog.warehouseId}
              listedIn={null}
              onSubmit={inv.bulkStock}
              onClose={closeDialog}
            />
          )}
        </WithWholeList>
      )}
    </>
  );
}
