// The inventory page's product writes: the new and edit forms, removal
// (one or the selection) and the category list. Part of useInventory; the
// page reaches these through it.
import { useRef, useState } from "react";
import { type CategoryRow, commands, errorText, isDesktopShell, type ProductListRow } from "../../bridge";
import type { useConfirm } from "../../components/confirm";
import type { useToast } from "../../components/notices";
import { useWriteOnce } from "../../components/write";
import { localEan13 } from "../../lib/barcode";
import { newProductCode } from "../../lib/ids";
import { kurusInputText } from "../../lib/money";
import { recordDeleted } from "../../services/deletedRecords";
import { ALL, createPayload, DEFAULT_UNIT, type ProductForm, updatePayload } from "./inventoryLogic";
import type { InventoryDialog } from "./useInventory";
import { categoryAdded, productAdded, productSaved, type useInventoryData } from "./useInventoryData";

// What the page's write hooks share with it.
export interface InventoryWrites {
  toast: ReturnType<typeof useToast>;
  confirm: ReturnType<typeof useConfirm>["confirm"];
  setStatus: (text: string) => void;
  closeDialog: () => void;
  setDialog: (dialog: InventoryDialog | null) => void;
  reload: () => Promise<boolean>;
  refs: ReturnType<typeof useInventoryData>["refs"];
}

export function useProductActions({
  toast,
  confirm,
  setStatus,
  closeDialog,
  setDialog,
  reload,
  refs,
  refreshProduct,
  categories,
  categoryFilter,
  setCategoryFilter,
  selection,
  setSelection,
}: InventoryWrites & {
  refreshProduct: ReturnType<typeof useInventoryData>["refreshProduct"];
  categories: CategoryRow[];
  categoryFilter: string;
  setCategoryFilter: (id: string) => void;
  selection: string[];
  setSelection: (ids: string[]) => void;
}) {
  const [bulkDeleting, setBulkDeleting] = useState(false);
  // The new-product form's remembered choices.
  const newChoices = useRef({ vatRate: 1000, unitId: DEFAULT_UNIT, categoryId: "" });
  const categoryWrite = useWriteOnce();
  const newWrite = useWriteOnce();
  const editWrite = useWriteOnce();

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
    const code = form.code.trim();
    // The card's own clock, so that a product of the code made before it is
    // not taken for it after a lost answer.
    const sentAt = Math.floor(Date.now() / 1000) - 1;
    let found: string | null = null;
    await newWrite.run({
      write: () => commands.erpCreateProduct(createPayload(form, localEan13)),
      landed: async () => {
        found = await productAdded(code, name, sentAt);
        return found !== null;
      },
      done: (id) => {
        toast.success("Ürün Kataloğa Eklendi", `"${name}" başarıyla global ürün kataloğuna tanımlandı.`);
        setStatus(`Ürün başarıyla kaydedildi: ${name}`);
        closeDialog();
        const saved = id ?? found;
        if (saved !== null) void refreshProduct(saved, code);
        else void reload();
      },
      failed: (e) => {
        const message = errorText(e);
        toast.error("Kayıt Hatası", message);
        setStatus(`Kayıt hatası: ${message}`);
      },
    });
  };

  const saveEdit = async (product: ProductListRow, storedBarcodes: string[], form: ProductForm) => {
    const name = form.name.trim();
    if (!isDesktopShell()) {
      closeDialog();
      return;
    }
    const payload = updatePayload(product, form, storedBarcodes);
    await editWrite.run({
      write: () => commands.erpUpdateProduct(payload),
      // After a lost answer the card is read again: the fields the form sent
      // are there when the save went through (a second press would be
      // refused as a change from elsewhere).
      landed: () => productSaved(payload),
      done: () => {
        toast.success("Ürün Kimliği Güncellendi", `"${name}" kimlik kartı başarıyla güncellendi.`);
        setStatus(`Ürün güncellendi: ${name}`);
        closeDialog();
        void refreshProduct(product.id, form.code.trim());
      },
      failed: (e) => {
        const message = errorText(e);
        toast.error("Güncelleme Hatası", message);
        setStatus(`Güncelleme hatası: ${message}`);
      },
    });
  };

  // ---- removal ----

  const removeOne = async (product: ProductListRow, hasHistory: boolean) => {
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
    if (hasHistory) {
      toast.success(
        "Ürün Pasifleştirildi",
        `"${product.name}" (${product.code}) aktif listeden çıkarıldı. Stok satırları, barkodları ve belge satırları korunuyor.`,
      );
      setStatus(`Ürün pasifleştirildi: ${product.name}`);
    } else {
      toast.success("Ürün Silindi", `"${product.name}" (${product.code}) kalıcı olarak silindi.`);
      setStatus(`Ürün silindi: ${product.name}`);
    }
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

  // A category whose answer was lost is looked for by its name among the
  // rows that were not there before.
  const addCategory = async (name: string) => {
    if (!isDesktopShell()) return false;
    const before = new Set(categories.map((c) => c.id));
    return categoryWrite.run({
      write: () => commands.erpCreateCategory(name),
      landed: () => categoryAdded(name, before),
      done: async (row) => {
        if (row) refs.update((r) => ({ ...r, categories: [...r.categories, row] }));
        else await refs.reload();
        setStatus(`Kategori eklendi: ${name}`);
      },
      failed: async (e) => {
        setStatus(`Kategori hatası: ${errorText(e)}`);
        await refs.reload();
      },
    });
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

  return {
    bulkDeleting,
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
  };
}
