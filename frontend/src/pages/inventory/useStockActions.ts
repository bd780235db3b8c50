// The inventory page's warehouse and stock writes: the warehouse list, the
// transfer's outcome, counts and the bulk stock entry. Part of useInventory;
// the page reaches these through it.
import { useRef, useState } from "react";
import {
  commands,
  errorText,
  isDesktopShell,
  type ProductListRow,
  refusedByCore,
  type StockCountPayload,
  type StockQuantity,
  type WarehouseRow,
} from "../../bridge";
import { useWriteOnce } from "../../components/write";
import { ALL, quantityText } from "./inventoryLogic";
import type { CountRequest } from "./StockCountDialog";
import { defaultWarehouseId, signedQuantity, type TransferRequest, warehouseName } from "./stockLogic";
import type { InventoryWrites } from "./useProductActions";
import { warehouseAdded } from "./useInventoryData";

export function useStockActions({
  toast,
  confirm,
  setStatus,
  closeDialog,
  reload,
  refs,
  refreshProduct,
  warehouses,
  warehouseFilter,
  setWarehouseFilter,
}: Omit<InventoryWrites, "setDialog"> & {
  // The counted product's row, read alone again.
  refreshProduct: (id: string, code: string) => Promise<boolean>;
  warehouses: WarehouseRow[];
  warehouseFilter: string;
  setWarehouseFilter: (id: string) => void;
}) {
  // The transfer's source figures, kept from one opening to the next.
  const [sourceStocks, setSourceStocks] = useState<Map<string, number>>(() => new Map());
  // The count's warehouse when no warehouse is loaded to choose from.
  const countWarehouse = useRef("wh-01");
  const warehouseWrite = useWriteOnce();
  const countWrite = useWriteOnce();

  // ---- warehouses and stock ----

  // The warehouse a count or a bulk entry starts on: the filter's, else the default one.
  const startWarehouse = () => {
    if (warehouseFilter !== ALL) return warehouseFilter;
    const id = defaultWarehouseId(warehouses);
    if (id !== "") countWarehouse.current = id;
    return countWarehouse.current;
  };
  const listedIn = warehouseFilter === ALL ? null : warehouseFilter;

  // A warehouse whose answer was lost is looked for by its name among the
  // rows that were not there before.
  const addWarehouse = async (name: string, code: string, isDefault: boolean) => {
    if (!isDesktopShell()) return false;
    const before = new Set(warehouses.map((w) => w.id));
    return warehouseWrite.run({
      write: () => commands.erpCreateWarehouse(name, code, isDefault),
      landed: () => warehouseAdded(name, before),
      done: async () => {
        toast.success("Depo Oluşturuldu", `"${name}" deposu başarıyla eklendi.`);
        await refs.reload();
      },
      failed: async (e) => {
        toast.error("Depo Eklenemedi", errorText(e));
        await refs.reload();
      },
    });
  };

  const deleteWarehouse = async (w: WarehouseRow) => {
    if (w.is_default) {
      toast.error("İşlem Engellendi", "Varsayılan ana depo silinemez.");
      return;
    }
    const ok = await confirm({
      type: "danger",
      title: "Depoyu Sil",
      message: `"${w.name}" (${w.code}) deposunu silmek istediğinize emin misiniz? Depoda işlem görmüş stoklar varsa depo arşivlenecektir.`,
      confirmText: "Depoyu Sil",
      cancelText: "Vazgeç",
    });
    if (!ok || !isDesktopShell()) return;
    try {
      await commands.erpDeleteWarehouse(w.id);
    } catch (e) {
      toast.error("Depo Silinemedi", errorText(e));
      return;
    }
    toast.success("Depo Silindi", `"${w.name}" deposu başarıyla silindi.`);
    void refs.reload();
    if (warehouseFilter === w.id) setWarehouseFilter(ALL);
    else void reload();
  };

  // A transfer that went through (the dialog sends it, and after a lost
  // answer finds it by the stocks).
  const transferDone = ({ from, to, items }: TransferRequest) => {
    toast.success(
      "Toplu Transfer Başarılı",
      `${items.length} kalem ürün [${warehouseName(warehouses, from) ?? "Kaynak"}] deposundan [${warehouseName(warehouses, to) ?? "Hedef"}] deposuna aktarıldı.`,
    );
    closeDialog();
    void reload();
  };

  // The count is written under the dialog's document id: after a lost
  // answer it is sent again, and the core answers the document already
  // there or writes it now, never a second one.
  const count = async (product: ProductListRow, { countId, warehouseId, counted, expected, notes, variants }: CountRequest) => {
    countWarehouse.current = warehouseId;
    if (!isDesktopShell()) {
      closeDialog();
      return;
    }
    const note = notes.trim();
    const payload: StockCountPayload = {
      product_id: product.id,
      warehouse_id: warehouseId,
      counted_quantity: counted,
      count_id: countId,
      ...(variants ? { variants } : {}),
      ...(note ? { notes: note } : {}),
    };
    await countWrite.run({
      write: () => commands.erpExecuteStockCount(payload),
      landed: async () => {
        try {
          await commands.erpExecuteStockCount(payload);
          return true;
        } catch (e) {
          if (refusedByCore(e)) return false;
          throw e;
        }
      },
      done: () => {
        void refreshProduct(product.id, product.code);
        closeDialog();
        const unit = product.unit_code || "Adet";
        const where = warehouseName(warehouses, warehouseId) ?? "";
        const amount = quantityText(counted);
        toast.success("Stok Güncellendi", `"${product.name}" [${where}] fiili depo stoğu kesin olarak ${amount} ${unit} olarak güncellendi.`);
        setStatus(`Stok sayımı kaydedildi: ${product.name} (${where}) -> Yeni Stok: ${amount} ${unit} (Fark: ${signedQuantity(counted - expected)})`);
      },
      failed: (e) => {
        const message = errorText(e);
        toast.error("Sayım Hatası", message);
        setStatus(`Sayım kayıt hatası: ${message}`);
        void refreshProduct(product.id, product.code);
      },
    });
  };

  // The figures are absolute, so an entry sent again after a lost answer
  // writes the same stock; the outcome is said both in a notice and on the
  // status line, and a failure keeps the dialog open with its text.
  const bulkStock = async (warehouseId: string, items: StockQuantity[]): Promise<string | null> => {
    if (!isDesktopShell() || warehouseId === "" || items.length === 0) {
      if (isDesktopShell()) toast.info("Toplu Stok", "Değişen stok miktarı yok; kayıt yapılmadı.");
      closeDialog();
      return null;
    }
    try {
      const n = await commands.erpBulkUpdateStocks(items, warehouseId);
      const where = warehouseName(warehouses, warehouseId) ?? "";
      toast.success("Toplu Stok Kaydedildi", `${n} ürünün stoğu ${where ? `[${where}] deposunda ` : ""}güncellendi.`);
      setStatus(`Toplu stok kaydedildi: ${n} ürün güncellendi.`);
    } catch (e) {
      const message = errorText(e);
      setStatus(`Toplu stok hatası: ${message}`);
      void reload();
      return message;
    }
    closeDialog();
    void reload();
    return null;
  };

  return {
    sourceStocks,
    setSourceStocks,
    listedIn,
    startWarehouse,
    addWarehouse,
    deleteWarehouse,
    transferDone,
    count,
    bulkStock,
  };
}
