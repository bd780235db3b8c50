// The inventory page: the active products with their stock, the product
// forms, removal one by one or many at once, categories, the price label,
// and the warehouse and stock tools. Every list comes from the core and is
// read again after each change.
import { AlertTriangle, ArrowLeftRight, Boxes, ClipboardCheck, Globe, Package, Pencil, RefreshCw, Settings, Tag, Trash2, Wallet, X } from "lucide-react";
import { type ReactNode, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import {
  type CategoryRow,
  commands,
  errorText,
  isDesktopShell,
  type ProductListRow,
  type StockQuantity,
  type WarehouseRow,
} from "../../bridge";
import { useConfirm } from "../../components/confirm";
import { LoadError } from "../../components/loaded";
import { useToast } from "../../components/notices";
import { localEan13 } from "../../lib/barcode";
import { formatKurus } from "../../lib/money";
import { printUnderTitle } from "../../lib/print";
import { recordDeleted } from "../../services/deletedRecords";
import { EVENTS } from "../../services/keys";
import { getSettings } from "../../services/storeSettings";
import { CategoriesDialog } from "./CategoriesDialog";
import { DeleteProductDialog } from "./DeleteProductDialog";
import { ImportDialog } from "./import/ImportDialog";
import {
  ALL,
  countByCategory,
  createPayload,
  DEFAULT_UNIT,
  headerCheck,
  inventorySummary,
  isCritical,
  kurusToLiraField,
  type ProductForm,
  quantityText,
  toggleOne,
  toggleVisible,
  unitText,
  updatePayload,
  vatText,
  visibleProducts,
} from "./inventoryLogic";
// The invoice form makes new product codes the same way.
import { newProductCode } from "../invoices/formLogic";
import { BulkStockDialog } from "./BulkStockDialog";
import { LabelDialog } from "./LabelDialog";
import { type FormMode, ProductFormDialog } from "./ProductFormDialog";
import { type CountRequest, StockCountDialog } from "./StockCountDialog";
import { defaultWarehouseId, signedQuantity, transferItems, warehouseName } from "./stockLogic";
import { type TransferRequest, TransferDialog } from "./TransferDialog";
import { useInventoryData } from "./useInventoryData";
import { WarehousesDialog } from "./WarehousesDialog";

type Dialog =
  | { kind: "new" }
  | { kind: "edit"; product: ProductListRow; barcodes: Promise<string[]> }
  | { kind: "delete"; product: ProductListRow }
  | { kind: "categories" }
  | { kind: "label"; product: ProductListRow }
  | { kind: "warehouses" }
  | { kind: "transfer"; product?: ProductListRow }
  | { kind: "count"; product: ProductListRow; warehouseId: string }
  | { kind: "bulk"; warehouseId: string };

// A barcode for the forms: the core's, else one made here.
async function freshBarcode(): Promise<string> {
  if (isDesktopShell()) {
    try {
      return await commands.erpGenerateBarcode();
    } catch (e) {
      console.error("Barkod üretilemedi:", e);
    }
  }
  return localEan13();
}

export default function InventoryPage() {
  const toast = useToast();
  const { confirm } = useConfirm();
  const navigate = useNavigate();

  const [warehouseFilter, setWarehouseFilter] = useState(ALL);
  const { products: productList, refs } = useInventoryData(warehouseFilter);
  const products = productList.data;
  const { categories, units, warehouses } = refs.data;
  const [categoryFilter, setCategoryFilter] = useState(ALL);
  const [search, setSearch] = useState("");
  const [selection, setSelection] = useState<string[]>([]);
  const [status, setStatus] = useState("");
  const [bulkDeleting, setBulkDeleting] = useState(false);
  const [multiWarehouse, setMultiWarehouse] = useState(() => getSettings().multiWarehouseEnabled === true);
  const [dialog, setDialog] = useState<Dialog | null>(null);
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
  const loading = productList.loading || refs.loading;
  const changeWarehouseFilter = setWarehouseFilter;

  useEffect(() => {
    const onSettings = (e: Event) => {
      const detail = (e as CustomEvent<unknown>).detail as { multiWarehouseEnabled?: unknown } | undefined;
      if (typeof detail?.multiWarehouseEnabled === "boolean") setMultiWarehouse(detail.multiWarehouseEnabled);
    };
    window.addEventListener(EVENTS.settingsChanged, onSettings);
    return () => window.removeEventListener(EVENTS.settingsChanged, onSettings);
  }, []);

  const visible = useMemo(() => visibleProducts(products, search, categoryFilter), [products, search, categoryFilter]);
  const summary = useMemo(() => inventorySummary(products), [products]);
  const perCategory = useMemo(() => countByCategory(products), [products]);
  const check = headerCheck(visible, selection);
  const closeDialog = () => setDialog(null);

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
    purchaseLira: kurusToLiraField(p.purchase_price),
    saleLira: kurusToLiraField(p.sale_price),
    vatRate: p.vat_rate,
    minStock: String(p.min_stock_level ?? 0),
  });

  const openEdit = (product: ProductListRow) => {
    // The product's every barcode, so that saving keeps the ones the form does not show.
    const barcodes = isDesktopShell() ? commands.erpListProductBarcodes(product.id) : Promise.resolve<string[]>([]);
    barcodes.catch(() => undefined);
    setDialog({ kind: "edit", product, barcodes });
  };

  const saveNew = async (form: ProductForm) => {
    const name = form.name.trim();
    if (form.code.trim() === "" || name === "") return;
    if (!isDesktopShell()) {
      setStatus(`Ürün eklendi: ${name}`);
      closeDialog();
      return;
    }
    try {
      await commands.erpCreateProduct(createPayload(form, localEan13));
    } catch (e) {
      const message = errorText(e);
      toast.error("Kayıt Hatası", message);
      setStatus(`Kayıt hatası: ${message}`);
      return;
    }
    toast.success("Ürün Kataloğa Eklendi", `"${name}" başarıyla global ürün kataloğuna tanımlandı.`);
    setStatus(`Ürün başarıyla kaydedildi: ${name}`);
    closeDialog();
    void reload();
  };

  const saveEdit = async (product: ProductListRow, storedBarcodes: Promise<string[]>, form: ProductForm) => {
    const name = form.name.trim();
    if (!isDesktopShell()) {
      closeDialog();
      return;
    }
    try {
      await commands.erpUpdateProduct(updatePayload(product, form, await storedBarcodes));
    } catch (e) {
      const message = errorText(e);
      toast.error("Güncelleme Hatası", message);
      setStatus(`Güncelleme hatası: ${message}`);
      return;
    }
    toast.success("Ürün Kimliği Güncellendi", `"${name}" kimlik kartı başarıyla güncellendi.`);
    setStatus(`Ürün güncellendi: ${name}`);
    closeDialog();
    void reload();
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
    if (warehouseFilter === w.id) changeWarehouseFilter(ALL);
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

  const formMode: FormMode | null =
    dialog?.kind === "new" ? { kind: "new" } : dialog?.kind === "edit" ? { kind: "edit", product: dialog.product } : null;

  return (
    <section className="mx-auto max-w-7xl space-y-5" data-testid="inventory-page">
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold text-zinc-900">Depo & Stok Yönetimi</h1>
          <p className="mt-1 text-sm text-zinc-500">Ürün kartları, stok seviyeleri ve depo hareketleri</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <button
            type="button"
            title="Global Ürün Kataloğu (Ayarlar)"
            onClick={() => navigate("/settings?tab=catalog&type=products")}
            className="flex items-center gap-1.5 rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm font-medium text-zinc-700 hover:bg-zinc-50"
          >
            <Globe className="size-4" aria-hidden /> Global Katalog
          </button>
          <button
            type="button"
            title="Depo & Sistem Ayarları"
            aria-label="Depo & Sistem Ayarları"
            onClick={() => navigate("/settings?tab=system")}
            className="rounded-lg border border-zinc-200 bg-white p-2 text-zinc-700 hover:bg-zinc-50"
          >
            <Settings className="size-4" aria-hidden />
          </button>
          <button
            type="button"
            title="Yenile"
            aria-label="Yenile"
            onClick={reloadAll}
            className="rounded-lg border border-zinc-200 bg-white p-2 text-zinc-700 hover:bg-zinc-50"
          >
            <RefreshCw className={`size-4 ${loading ? "animate-spin" : ""}`} aria-hidden data-testid="refresh-icon" />
          </button>
          <button
            type="button"
            data-tour="inventory-new"
            onClick={() => setDialog({ kind: "new" })}
            className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white hover:bg-zinc-800"
          >
            Yeni Ürün Tanımla
          </button>
        </div>
      </header>

      {status !== "" && (
        <div className="flex items-center justify-between gap-3 rounded-lg border border-sky-200 bg-sky-50 px-4 py-2 text-sm text-sky-900" data-testid="inventory-status">
          <span>{status}</span>
          <button type="button" title="Kapat" aria-label="Kapat" onClick={() => setStatus("")} className="rounded p-0.5 hover:bg-sky-100">
            <X className="size-4" aria-hidden />
          </button>
        </div>
      )}

      <LoadError what="Ürün listesi" error={productList.error} onRetry={() => void productList.reload()} />
      <LoadError what="Kategori, birim ve depo listeleri" error={refs.error} onRetry={() => void refs.reload()} />

      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4" data-testid="summary-cards">
        <SummaryCard icon={<Package className="size-4" />} title="Depodaki Ürün Çeşidi" value={String(summary.count)} badge="Aktif Çeşit" note="Depoda işlem gören ürünler" />
        <SummaryCard icon={<Boxes className="size-4" />} title="Toplam Fiili Stok Adedi" value={quantityText(summary.totalStock)} badge="Depo Stoğu" note="Fiziksel depodaki toplam mevcudat" />
        <SummaryCard
          icon={<AlertTriangle className="size-4" />}
          title="Kritik Stok Uyarısı"
          value={String(summary.critical)}
          badge={summary.critical > 0 ? "Tükeniyor" : "Yeterli"}
          note="Min. seviyenin altındaki ürünler"
          warn={summary.critical > 0}
        />
        <SummaryCard icon={<Wallet className="size-4" />} title="Toplam Depo Maliyeti" value={formatKurus(summary.costKurus)} badge="Alış Maliyeti" note="Depodaki stokların toplam değeri" />
      </div>

      <div className="rounded-2xl border border-[#e8e8e4] bg-white">
        <div className="flex flex-wrap items-center gap-2 border-b border-zinc-100 px-4 py-3">
          <span className="rounded-lg bg-zinc-900 px-3 py-1.5 text-sm font-semibold text-white">Stok Listesi ({products.length})</span>
          <button type="button" onClick={() => setDialog({ kind: "categories" })} className={toolButton}>
            Kategoriler ({categories.length})
          </button>
          {multiWarehouse && (
            <>
              <button type="button" onClick={() => setDialog({ kind: "transfer" })} className={toolButton}>
                Depo Transferi
              </button>
              <button type="button" onClick={() => setDialog({ kind: "warehouses" })} className={toolButton}>
                Depolar ({warehouses.length})
              </button>
            </>
          )}
          <div className="ml-auto flex gap-2">
            <button type="button" title="Toplu Stok Girişi" onClick={() => setDialog({ kind: "bulk", warehouseId: startWarehouse() })} className={toolButton}>
              Toplu Stok
            </button>
            <button type="button" title="Excel & Gemini AI ile Toplu Aktar" className={toolButton} onClick={() => setImportOpen(true)}>
              Excel / AI
            </button>
          </div>
        </div>
        <div className="flex flex-wrap items-center gap-3 px-4 py-3">
          <input
            type="search"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder="Ürün adı, barkod veya stok kodu ile ara..."
            className="min-w-64 flex-1 rounded-lg border border-zinc-200 px-3 py-2 text-sm"
            data-testid="inventory-search"
          />
          {multiWarehouse && (
            <select
              aria-label="Depo"
              value={warehouseFilter}
              onChange={(e) => changeWarehouseFilter(e.target.value)}
              className="rounded-lg border border-zinc-200 px-3 py-2 text-sm"
              data-testid="warehouse-filter"
            >
              <option value={ALL}>Tüm Depolar (Konsolide)</option>
              {warehouses.map((w) => (
                <option key={w.id} value={w.id}>
                  {w.is_default ? `${w.name} (Varsayılan)` : w.name}
                </option>
              ))}
            </select>
          )}
          <select
            aria-label="Kategori"
            value={categoryFilter}
            onChange={(e) => setCategoryFilter(e.target.value)}
            className="rounded-lg border border-zinc-200 px-3 py-2 text-sm"
            data-testid="category-filter"
          >
            <option value={ALL}>Tüm Kategoriler ({products.length})</option>
            {categories.map((c) => (
              <option key={c.id} value={c.id}>
                {c.name} ({perCategory.get(c.id) ?? 0})
              </option>
            ))}
          </select>
          <span className="text-sm text-zinc-500" data-testid="visible-count">
            ({visible.length})
          </span>
        </div>

        <div className="flex items-center justify-between border-t border-zinc-100 px-4 py-2">
          <h2 className="text-sm font-semibold text-zinc-900">Depo Stok Listesi ({visible.length} Ürün)</h2>
          {selection.length > 0 ? (
            <div className="flex items-center gap-2 text-sm">
              <span className="font-semibold text-zinc-900">{selection.length} Seçildi</span>
              <button type="button" onClick={() => setSelection([])} className={toolButton}>
                Seçimi Temizle
              </button>
              <button
                type="button"
                disabled={bulkDeleting}
                onClick={() => void removeSelected()}
                className="rounded-lg bg-red-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-red-700 disabled:opacity-60"
              >
                {bulkDeleting ? "Siliniyor..." : `Seçilenleri Sil (${selection.length})`}
              </button>
            </div>
          ) : (
            <span className="text-sm text-zinc-500">Depodaki Ürünler</span>
          )}
        </div>

        <div className="overflow-x-auto">
          <table className="w-full text-sm" data-testid="product-table">
            <thead>
              <tr className="border-y border-zinc-100 bg-zinc-50 text-left text-xs text-zinc-500">
                <th className="px-3 py-2">
                  <input
                    type="checkbox"
                    aria-label="Tümünü Seç"
                    title={check === "all" ? "Tümünü Kaldır" : "Tümünü Seç"}
                    checked={check === "all"}
                    ref={(el) => {
                      if (el) el.indeterminate = check === "some";
                    }}
                    onChange={() => setSelection(toggleVisible(visible, selection))}
                    data-testid="select-all"
                  />
                </th>
                <th className="px-3 py-2">Barkod</th>
                <th className="px-3 py-2">Kod</th>
                <th className="px-3 py-2">Ürün Adı</th>
                <th className="px-3 py-2">Kategori</th>
                <th className="px-3 py-2">Birim</th>
                <th className="px-3 py-2">KDV</th>
                <th className="px-3 py-2">Alış</th>
                <th className="px-3 py-2">Satış</th>
                <th className="px-3 py-2">Stok</th>
                <th className="px-3 py-2 text-right">İşlemler</th>
              </tr>
            </thead>
            <tbody>
              {visible.length === 0 ? (
                <tr>
                  <td colSpan={11} className="px-3 py-10 text-center text-zinc-500" data-testid="empty-table">
                    {productList.error !== null
                      ? "Ürün listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin."
                      : products.length === 0
                      ? 'Henüz kayıtlı ürün bulunmuyor. "Yeni Ürün Ekle" butonuna basarak ilk ürününüzü ekleyin.'
                      : "Arama veya kategori kriterine uygun ürün bulunamadı."}
                  </td>
                </tr>
              ) : (
                visible.map((p) => {
                  const critical = isCritical(p);
                  return (
                    <tr key={p.id} className="border-b border-zinc-100" data-testid="product-row" data-id={p.id}>
                      <td className="px-3 py-2">
                        <input
                          type="checkbox"
                          aria-label={`${p.name} seç`}
                          checked={selection.includes(p.id)}
                          onChange={() => setSelection((s) => toggleOne(s, p.id))}
                        />
                      </td>
                      <td className="px-3 py-2 font-mono text-xs">{p.barcode || "Barkod yok"}</td>
                      <td className="px-3 py-2 font-mono text-xs">{p.code}</td>
                      <td className="px-3 py-2 font-medium text-zinc-900">
                        {p.name}
                        {p.has_variants && <span className="ml-2 rounded bg-violet-100 px-1.5 py-0.5 text-[10px] font-semibold text-violet-700">Varyantlı</span>}
                      </td>
                      <td className="px-3 py-2">{p.category_name || "Genel"}</td>
                      <td className="px-3 py-2">{unitText(p)}</td>
                      <td className="px-3 py-2">{vatText(p.vat_rate)}</td>
                      <td className="px-3 py-2">{formatKurus(p.purchase_price ?? 0)}</td>
                      <td className="px-3 py-2">{formatKurus(p.sale_price)}</td>
                      <td className={`px-3 py-2 ${critical ? "font-semibold text-red-600" : ""}`} data-testid="stock-cell">
                        {quantityText(p.total_stock)} {unitText(p)}
                        {critical && <span className="ml-2 rounded bg-red-100 px-1.5 py-0.5 text-[10px] font-semibold text-red-700">Kritik Stok!</span>}
                      </td>
                      <td className="px-3 py-2">
                        <div className="flex justify-end gap-1">
                          <RowButton title="Ürün Kimlik Kartını Düzenle" onClick={() => openEdit(p)}>
                            <Pencil className="size-4" aria-hidden />
                          </RowButton>
                          <RowButton
                            title="Depo Fiili Stok Sayımı / Düzeltme"
                            onClick={() => setDialog({ kind: "count", product: p, warehouseId: startWarehouse() })}
                          >
                            <ClipboardCheck className="size-4" aria-hidden />
                          </RowButton>
                          {multiWarehouse && (
                            <RowButton title="Depolar Arası Transfer Yap" onClick={() => setDialog({ kind: "transfer", product: p })}>
                              <ArrowLeftRight className="size-4" aria-hidden />
                            </RowButton>
                          )}
                          <RowButton title="Fiyat & Barkod Etiketi Bas" onClick={() => setDialog({ kind: "label", product: p })}>
                            <Tag className="size-4" aria-hidden />
                          </RowButton>
                          <RowButton title="Depo Stoğundan Kaldır (Katalogda Saklanır)" danger onClick={() => setDialog({ kind: "delete", product: p })}>
                            <Trash2 className="size-4" aria-hidden />
                          </RowButton>
                        </div>
                      </td>
                    </tr>
                  );
                })
              )}
            </tbody>
          </table>
        </div>
      </div>

      {formMode && dialog && (dialog.kind === "new" || dialog.kind === "edit") && (
        <ProductFormDialog
          key={dialog.kind === "edit" ? dialog.product.id : "new"}
          mode={formMode}
          initial={dialog.kind === "edit" ? editForm(dialog.product) : newForm()}
          categories={categories}
          units={units}
          onChange={
            dialog.kind === "new"
              ? (f) => {
                  newChoices.current = { vatRate: f.vatRate, unitId: f.unitId, categoryId: f.categoryId };
                }
              : undefined
          }
          onGenerateBarcode={freshBarcode}
          onSubmit={(form) => (dialog.kind === "edit" ? saveEdit(dialog.product, dialog.barcodes, form) : saveNew(form))}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "delete" && <DeleteProductDialog product={dialog.product} onConfirm={() => removeOne(dialog.product)} onClose={closeDialog} />}
      {dialog?.kind === "categories" && (
        <CategoriesDialog categories={categories} counts={perCategory} onAdd={addCategory} onDelete={deleteCategory} onClose={closeDialog} />
      )}
      {dialog?.kind === "label" && <LabelDialog product={dialog.product} onPrint={() => printLabel(dialog.product)} onClose={closeDialog} />}
      <ImportDialog
        open={importOpen}
        categories={categories}
        units={units}
        onSaved={(n) => {
          setStatus(`${n} adet ürün başarıyla sisteme aktarıldı ve kaydedildi!`);
          void reload();
        }}
        onClose={() => setImportOpen(false)}
      />
      {dialog?.kind === "warehouses" && (
        <WarehousesDialog warehouses={warehouses} onAdd={addWarehouse} onDelete={deleteWarehouse} onClose={closeDialog} />
      )}
      {dialog?.kind === "transfer" && (
        <TransferDialog
          products={products}
          warehouses={warehouses}
          startWith={dialog.product}
          sourceStocks={sourceStocks}
          onSourceStocks={setSourceStocks}
          onSubmit={transfer}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "count" && (
        <StockCountDialog
          product={dialog.product}
          warehouses={warehouses}
          startWarehouse={dialog.warehouseId}
          listedIn={listedIn}
          onSubmit={(request) => count(dialog.product, request)}
          onClose={closeDialog}
        />
      )}
      {dialog?.kind === "bulk" && (
        <BulkStockDialog
          products={products}
          warehouses={warehouses}
          startWarehouse={dialog.warehouseId}
          listedIn={listedIn}
          onSubmit={bulkStock}
          onClose={closeDialog}
        />
      )}
    </section>
  );
}

const toolButton =
  "rounded-lg border border-zinc-200 bg-white px-3 py-1.5 text-sm font-medium text-zinc-700 hover:bg-zinc-50 disabled:opacity-60";

function SummaryCard({
  icon,
  title,
  value,
  badge,
  note,
  warn = false,
}: {
  icon: ReactNode;
  title: string;
  value: string;
  badge: string;
  note: string;
  warn?: boolean;
}) {
  return (
    <div className="rounded-2xl border border-[#e8e8e4] bg-white p-4" data-testid="summary-card">
      <div className="flex items-center justify-between text-zinc-500">
        <span className="text-xs font-semibold">{title}</span>
        {icon}
      </div>
      <p className="mt-2 text-2xl font-bold text-zinc-900" data-testid="summary-value">
        {value}
      </p>
      <div className="mt-1 flex items-center gap-2 text-xs">
        <span className={`rounded px-1.5 py-0.5 font-semibold ${warn ? "bg-red-100 text-red-700" : "bg-zinc-100 text-zinc-700"}`}>{badge}</span>
        <span className="text-zinc-500">{note}</span>
      </div>
    </div>
  );
}

function RowButton({
  title,
  onClick,
  danger = false,
  children,
}: {
  title: string;
  onClick: () => void;
  danger?: boolean;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      className={`rounded p-1.5 ${danger ? "text-red-600 hover:bg-red-50" : "text-zinc-600 hover:bg-zinc-100"}`}
    >
      {children}
    </button>
  );
}
