// What the inventory page knows and does: the lists it shows, its filters,
// the selection, the open dialog and every change it sends to the core.
// The page itself only draws what this hook answers.
import { useEffect, useState } from "react";
import { commands, errorText, isDesktopShell, type ProductListRow } from "../../bridge";
import { useConfirm } from "../../components/confirm";
import { useToast } from "../../components/notices";
import { localEan13 } from "../../lib/barcode";
import { printUnderTitle } from "../../lib/print";
import { EVENTS } from "../../services/keys";
import { getSettings } from "../../services/storeSettings";
import { ALL, headerCheck } from "./inventoryLogic";
import { useInventoryData } from "./useInventoryData";
import { useProductActions } from "./useProductActions";
import { useStockActions } from "./useStockActions";

export type InventoryDialog =
  | { kind: "new" }
  | { kind: "edit"; product: ProductListRow }
  | { kind: "delete"; product: ProductListRow }
  | { kind: "categories" }
  | { kind: "label"; product: ProductListRow }
  | { kind: "warehouses" }
  | { kind: "transfer"; product?: ProductListRow }
  | { kind: "count"; product: ProductListRow; warehouseId: string }
  | { kind: "bulk"; warehouseId: string }
  | { kind: "matrix"; product: ProductListRow };

export function useInventory() {
  const toast = useToast();
  const { confirm } = useConfirm();

  const [warehouseFilter, setWarehouseFilter] = useState(ALL);
  const [categoryFilter, setCategoryFilter] = useState(ALL);
  const [search, setSearch] = useState("");
  // The list is read from the core a page at a time for the warehouse, the
  // category and the search; a change reads again only the pages read.
  const { products: productList, refs, summary: figures, counts, filtered, searched, reload, refreshProduct } = useInventoryData(warehouseFilter, categoryFilter, search);
  const { categories, units, warehouses } = refs.data;
  const [selection, setSelection] = useState<string[]>([]);
  const [status, setStatus] = useState("");
  const [multiWarehouse, setMultiWarehouse] = useState(() => getSettings().multiWarehouseEnabled === true);
  const [dialog, setDialog] = useState<InventoryDialog | null>(null);
  // The import keeps what it read while closed, so it has its own switch.
  const [importOpen, setImportOpen] = useState(false);

  // After a product or stock change the pages read are read again, with the
  // figures beside them; the reference lists only when one of them changed.
  const reloadAll = () => {
    void refs.reload();
    void reload();
  };

  useEffect(() => {
    const onSettings = (e: Event) => {
      const detail = (e as CustomEvent<unknown>).detail as { multiWarehouseEnabled?: unknown } | undefined;
      if (typeof detail?.multiWarehouseEnabled === "boolean") setMultiWarehouse(detail.multiWarehouseEnabled);
    };
    window.addEventListener(EVENTS.settingsChanged, onSettings);
    return () => window.removeEventListener(EVENTS.settingsChanged, onSettings);
  }, []);

  // The header box chooses the rows read so far of the list as it stands.
  const loadedRows = productList.loaded();
  const check = headerCheck(loadedRows, selection);
  const closeDialog = () => setDialog(null);

  // A barcode for the forms: the core's, else one made here, and a core
  // that could not give one is said.
  const freshBarcode = async (): Promise<string> => {
    if (isDesktopShell()) {
      try {
        return await commands.erpGenerateBarcode();
      } catch (e) {
        toast.error("Barkod Üretilemedi", `Sistem barkodu üretilemedi: ${errorText(e)}. Yerel bir EAN-13 barkodu yazıldı; kaydetmeden önce kontrol edin.`);
      }
    }
    return localEan13();
  };


  const shared = { toast, setStatus, closeDialog, reload, refs, setDialog };
  const productActions = useProductActions({ ...shared, refreshProduct, confirm, categories, categoryFilter, setCategoryFilter, selection, setSelection });
  const stockActions = useStockActions({ ...shared, refreshProduct, confirm, warehouses, warehouseFilter, setWarehouseFilter });

  // ---- the label ----

  // The web view's print dialog tells nothing of what the user chose there,
  // so the status says only that it was opened.
  const printLabel = (product: ProductListRow) => {
    printUnderTitle(`Etiket ${product.code}`);
    closeDialog();
    setStatus(`Etiket yazdırma penceresi açıldı: ${product.name}`);
  };

  const imported = (n: number) => {
    setStatus(`${n} adet ürün başarıyla sisteme aktarıldı ve kaydedildi!`);
    void reload();
  };

  // A model's variants were made or changed: its row alone is read again.
  const matrixSaved = (product: ProductListRow) => {
    closeDialog();
    void refreshProduct(product.id, product.code);
  };

  return {
    productList,
    refs,
    categories,
    units,
    warehouses,
    loadedRows,
    filtered,
    summary: figures.data,
    figures,
    perCategory: counts.data,
    check,
    loading: productList.loading || refs.loading,
    search,
    searched,
    setSearch,
    categoryFilter,
    setCategoryFilter,
    warehouseFilter,
    setWarehouseFilter,
    selection,
    setSelection,
    status,
    setStatus,
    multiWarehouse,
    dialog,
    setDialog,
    importOpen,
    setImportOpen,
    closeDialog,
    freshBarcode,
    reloadAll,
    ...productActions,
    ...stockActions,
    printLabel,
    imported,
    matrixSaved,
  };
}

export type Inventory = ReturnType<typeof useInventory>;
