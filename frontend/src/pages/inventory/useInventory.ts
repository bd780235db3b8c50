// What the inventory page knows and does: the lists it shows, its filters,
// the selection, the open dialog and every change it sends to the core.
// The page itself only draws what this hook answers.
import { useEffect, useMemo, useRef, useState } from "react";
import { type CategoryRow, commands, errorText, isDesktopShell, type ProductListRow, type StockQuantity, type WarehouseRow } from "../../bridge";
import { useConfirm } from "../../components/confirm";
import { useToast } from "../../components/notices";
import { localEan13 } from "../../lib/barcode";
import { newProductCode } from "../../lib/ids";
import { kurusInputText } from "../../lib/money";
import { printUnderTitle } from "../../lib/print";
import { recordDeleted } from "../../services/deletedRecords";
import { EVENTS } from "../../services/keys";
import { getSettings } from "../../services/storeSettings";
import {
  ALL,
  countByCategory,
  createPayload,
  DEFAULT_UNIT,
  headerCheck,
  inventorySummary,
  type ProductForm,
  productSearchIndex,
  type SearchMemory,
  searchRemembered,
  quantityText,
  updatePayload,
} from "./inventoryLogic";
import type { CountRequest } from "./StockCountDialog";
import { defaultWarehouseId, signedQuantity, transferItems, warehouseName } from "./stockLogic";
import type { TransferRequest } from "./TransferDialog";
import { useInventoryData } from "./useInventoryData";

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
  const { products: productList, refs, refreshProduct } = useInventoryData(warehouseFilter);
  const products = productList.data;
  const { categories, units, warehouses } = refs.data;
  const [categoryFilter, setCategoryFilter] = useState(ALL);
  const [search, setSearch] = useState("");
  const [selection, setSelection] = useState<string[]>([]);
  const [status, setStatus] = useState("");
  const [bulkDeleting, setBulkDeleting] = useState(false);
  const [multiWarehouse, setMultiWarehouse] = useState(() => getSettings().multiWarehouseEnabled === true);
  const [dialog, setDialog] = useState<InventoryDialog | null>(null);
  // The import keeps what it read while closed, so it has its own switch.
  const [importOpen, setImportOpen] = useState(false);
  // The new-product form's remembered choices.
  const newChoices = useRef({ vatRate: 1000, unitId: DEFAULT_UNIT, categoryId: "" });
  // The transfer's source figures, kept from one opening to the next.
  const [sourceStocks, setSourceStocks] = useState<Map<string, number>>(() => new Map());
  // The count's warehouse when no warehouse is loaded to choose from.
  const countWarehouse = useRef("wh-01");

  // After a product or stock change the products are read again; the
  // reference lists only when one of them changed.
  const reload = productList.reload;
  const reloadAll = () => {
    void refs.reload();
    void productList.reload();
  };

  useEffect(() => {
    const onSettings = (e: Event) => {
      const detail = (e as CustomEvent<unknown>).detail as { multiWarehouseEnabled?: unknown } | undefined;
      if (typeof detail?.multiWarehouseEnabled === "boolean") setMultiWarehouse(detail.multiWarehouseEnabled);
    };
    window.addEventListener(EVENTS.settingsChanged, onSettings);
    return () => window.removeEventListener(EVENTS.settingsChanged, onSettings);
  }, []);

  // The lower-cased texts are made once per list; a key press looks only at
  // the rows an earlier, shorter text left.
  const index = useMemo(() => productSearchIndex(products), [products]);
  const searches = useRef<SearchMemory | null>(null);
  const visible = useMemo(() => {
    const { memory, found } = searchRemembered(searches.current, index, search, categoryFilter);
    searches.current = memory;
    return found.products;
  }, [index, search, categoryFilter]);
  const summary = useMemo(() => inventorySummary(products), [products]);
  const perCategory = useMemo(() => countByCategory(products), [products]);
  const check = headerCheck(visible, selection);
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

  // ---- product forms ----

  const newForm = (): ProductForm => ({
    productType: "SIMPLE",
    code: newProductCode(),
    name: "",
    barcode: "",
    categoryId: newChoices.current.categoryId || categories[0]?.id || "",
    unitId: newChoices.current.unitId,
    purchaseLira: "100",
    saleLira: "180",
    vatRate: newChoices.current.vatRate,
    minStock: "5",
  });

  const editForm = (p: ProductListRow): ProductForm => ({
    productType: p.product_type === "VARIANT" ? "VARIANT" : "SIMPLE",
    code: p.code,
    name: p.name,
    barcode: p.barcode ?? "",
    categoryId: p.category_id || categories[0]?.id || "",
    unitId: p.unit_id || DEFAULT_UNIT,
    purchaseLira: kurusInputText(p.purchase_price ?? 0),
    saleLira: kurusInputText(p.sale_price),
    vatRate: p.vat_rate,
    minStock: String(p.min_stock_level ?? 0),
  });

  const rememberChoices = (f: ProductForm) => {
    newChoices.current = { vatRate: f.vatRate, unitId: f.unitId, categoryId: f.categoryId };
  };

  const openEdit = (product: ProductListRow) => setDialog({ kind: "edit", product });

  const saveNew = async (form: ProductForm) => {
    const name = form.name.trim();
    if (form.code.trim() === "" || name === "") return;
    if (!isDesktopShell()) {
      setStatus(`Ürün eklendi: ${name}`);
      closeDialog();
      return;
    }
    let id: string;
    try {
      id = await commands.erpCreateProduct(createPayload(form, localEan13));
    } catch (e) {
      const message = errorText(e);
      toast.error("Kayıt Hatası", message);
      setStatus(`Kayıt hatası: ${message}`);
      return;
    }
    toast.success("Ürün Kataloğa Eklendi", `"${name}" başarıyla global ürün kataloğuna tanımlandı.`);
    setStatus(`Ürün başarıyla kaydedildi: ${name}`);
    closeDialog();
    void refreshProduct(id, form.code.trim());
  };

  const saveEdit = async (product: ProductListRow, storedBarcodes: string[], form: ProductForm) => {
    const name = form.name.trim();
    if (!isDesktopShell()) {
      closeDialog();
      return;
    }
    try {
      await commands.erpUpdateProduct(updatePayload(product, form, storedBarcodes));
    } catch (e) {
      const message = errorText(e);
      toast.error("Güncelleme Hatası", message);
      setStatus(`Güncelleme hatası: ${message}`);
      return;
    }
    toast.success("Ürün Kimliği Güncellendi", `"${name}" kimlik kartı başarıyla güncellendi.`);
    setStatus(`Ürün güncellendi: ${name}`);
    closeDialog();
    void refreshProduct(product.id, form.code.trim());
  };

  // ---- removal ----

  const removeOne = async (product: ProductListRow) => {
    if (!isDesktopShell()) {
      closeDialog();
      return;
    }
    try {
      await commands.erpDeleteProduct(product.id);
    } catch (e) {
      const message = errorText(e);
      toast.error("Kaldırma Hatası", `Ürün kaldırılamadı: ${message}`);
      setStatus(`Silme hatası: ${message}`);
      return;
    }
    recordDeleted("product", [product.id]);
    toast.success(
      "Depo Stoğundan Kaldırıldı",
      `"${product.name}" (${product.code}) aktif depo stoğundan kaldırıldı. Geçmiş faturalar ve muhasebe kayıtları için global ürün kataloğunda korunmaya devam eder.`,
    );
    setStatus(`Ürün depo stoğundan kaldırıldı: ${product.name}`);
    closeDialog();
    void reload();
  };

  const removeSelected = async () => {
    const ids = selection;
    const n = ids.length;
    if (n === 0 || bulkDeleting) return;
    const ok = await confirm({
      type: "danger",
      title: "Toplu Ürün Silme",
      message: `Seçilen ${n} adet ürünü depodan silmek / kaldırmak istediğinize emin misiniz?\n\nGeçmiş fatura veya satış kaydı olan ürünler arşivlenecek, herhangi bir evrak kaydı bulunmayanlar sistemden tamamen temizlenecektir.`,
      confirmText: `Seçilenleri Sil (${n})`,
      cancelText: "Vazgeç",
    });
    if (!ok || !isDesktopShell()) return;
    setBulkDeleting(true);
    try {
      await commands.erpBulkDeleteProducts(ids);
      recordDeleted("product", ids);
      toast.success("Toplu Silme Tamamlandı", `${n} adet ürün başarıyla silindi / kaldırıldı.`);
      setSelection([]);
      void reload();
    } catch (e) {
      toast.error("İşlem Başarısız", `Toplu silme sırasında hata: ${errorText(e)}`);
    } finally {
      setBulkDeleting(false);
    }
  };

  // ---- categories ----

  const addCategory = async (name: string) => {
    if (!isDesktopShell()) return false;
    try {
      const row = await commands.erpCreateCategory(name);
      refs.update((r) => ({ ...r, categories: [...r.categories, row] }));
      setStatus(`Kategori eklendi: ${name}`);
      return true;
    } catch (e) {
      setStatus(`Kategori hatası: ${errorText(e)}`);
      return false;
    }
  };

  const deleteCategory = async (category: CategoryRow) => {
    const ok = await confirm({
      type: "danger",
      title: "Kategori Sil",
      message: `"${category.name}" kategorisini silmek istediğinize emin misiniz?`,
      confirmText: "Sil",
      cancelText: "Vazgeç",
    });
    if (!ok || !isDesktopShell()) return;
    try {
      await commands.erpDeleteCategory(category.id);
    } catch (e) {
      toast.error("Silme Hatası", `Kategori silme hatası: ${errorText(e)}`);
      return;
    }
    refs.update((r) => ({ ...r, categories: r.categories.filter((c) => c.id !== category.id) }));
    if (categoryFilter === category.id) setCategoryFilter(ALL);
    if (newChoices.current.categoryId === category.id) newChoices.current.categoryId = "";
    toast.success("Kategori Silindi", `"${category.name}" kategorisi silindi.`);
    void reload();
  };

  // ---- warehouses and stock ----

  // The warehouse a count or a bulk entry starts on: the filter's, else the default one.
  const startWarehouse = () => {
    if (warehouseFilter !== ALL) return warehouseFilter;
    const id = defaultWarehouseId(warehouses);
    if (id !== "") countWarehouse.current = id;
    return countWarehouse.current;
  };
  const listedIn = warehouseFilter === ALL ? null : warehouseFilter;

  const addWarehouse = async (name: string, code: string, isDefault: boolean) => {
    if (!isDesktopShell()) return false;
    try {
      await commands.erpCreateWarehouse(name, code || undefined, isDefault);
    } catch (e) {
      toast.error("Depo Eklenemedi", errorText(e));
      return false;
    }
    toast.success("Depo Oluşturuldu", `"${name}" deposu başarıyla eklendi.`);
    void refs.reload();
    return true;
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

  const transfer = async ({ from, to, items, notes }: TransferRequest) => {
    if (from === "" || to === "") {
      toast.error("Eksik Alan", "Lütfen çıkış ve varış depolarını seçin.");
      return false;
    }
    if (from === to) {
      toast.error("Hatalı Depo Seçimi", "Çıkış deposu ile varış deposu aynı olamaz.");
      return false;
    }
    if (items.length === 0) {
      toast.error("Ürün Listesi Boş", "Lütfen transfer edilecek en az bir ürün ekleyin.");
      return false;
    }
    if (!isDesktopShell()) return false;
    try {
      await commands.erpExecuteBulkStockTransfer(from, to, transferItems(items), notes.trim() || undefined);
    } catch (e) {
      toast.error("Transfer Hatası", errorText(e));
      return false;
    }
    toast.success(
      "Toplu Transfer Başarılı",
      `${items.length} kalem ürün [${warehouseName(warehouses, from) ?? "Kaynak"}] deposundan [${warehouseName(warehouses, to) ?? "Hedef"}] deposuna aktarıldı.`,
    );
    closeDialog();
    void reload();
    return true;
  };

  const count = async (product: ProductListRow, { warehouseId, counted, expected, notes }: CountRequest) => {
    countWarehouse.current = warehouseId;
    if (!isDesktopShell()) {
      closeDialog();
      return;
    }
    const note = notes.trim();
    try {
      await commands.erpExecuteStockCount({
        product_id: product.id,
        warehouse_id: warehouseId,
        counted_quantity: counted,
        ...(note ? { notes: note } : {}),
      });
    } catch (e) {
      const message = errorText(e);
      toast.error("Sayım Hatası", message);
      setStatus(`Sayım kayıt hatası: ${message}`);
      return;
    }
    void reload();
    closeDialog();
    const unit = product.unit_code || "Adet";
    const where = warehouseName(warehouses, warehouseId) ?? "";
    const amount = quantityText(counted);
    toast.success("Stok Güncellendi", `"${product.name}" [${where}] fiili depo stoğu kesin olarak ${amount} ${unit} olarak güncellendi.`);
    setStatus(`Stok sayımı kaydedildi: ${product.name} (${where}) -> Yeni Stok: ${amount} ${unit} (Fark: ${signedQuantity(counted - expected)})`);
  };

  const bulkStock = async (warehouseId: string, items: StockQuantity[]) => {
    if (!isDesktopShell() || warehouseId === "" || items.length === 0) {
      closeDialog();
      return;
    }
    try {
      const n = await commands.erpBulkUpdateStocks(items, warehouseId);
      setStatus(`Toplu stok kaydedildi: ${n} ürün güncellendi.`);
    } catch (e) {
      setStatus(`Toplu stok hatası: ${errorText(e)}`);
      return;
    }
    closeDialog();
    void reload();
  };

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

  return {
    productList,
    refs,
    products,
    categories,
    units,
    warehouses,
    visible,
    summary,
    perCategory,
    check,
    loading: productList.loading || refs.loading,
    search,
    setSearch,
    categoryFilter,
    setCategoryFilter,
    warehouseFilter,
    setWarehouseFilter,
    selection,
    setSelection,
    status,
    setStatus,
    bulkDeleting,
    multiWarehouse,
    dialog,
    setDialog,
    importOpen,
    setImportOpen,
    closeDialog,
    freshBarcode,
    sourceStocks,
    setSourceStocks,
    listedIn,
    startWarehouse,
    reloadAll,
    newForm,
    editForm,
    rememberChoices,
    openEdit,
    saveNew,
    saveEdit,
    removeOne,
    removeSelected,
    addCategory,
    deleteCategory,
    addWarehouse,
    deleteWarehouse,
    transfer,
    count,
    bulkStock,
    printLabel,
    imported,
  };
}

export type Inventory = ReturnType<typeof useInventory>;
