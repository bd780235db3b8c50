// The new-product and edit forms: one set of fields, two titles.
import { type FormEvent, useCallback, useEffect, useRef, useState } from "react";
import { type CategoryRow, commands, isDesktopShell, type ProductListRow, type UnitRow } from "../../bridge";
import { LoadError, useLoaded } from "../../components/loaded";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { NumberField } from "../../components/NumberField";
import { useWriteOnce } from "../../components/write";
import { parseLira } from "../../lib/money";
import { DEFAULT_UNIT, formProblem, type ProductForm, quantityText, unitText, vatChoicesWith } from "./inventoryLogic";

export type FormMode = { kind: "new" } | { kind: "edit"; product: ProductListRow };

export function ProductFormDialog({
  mode,
  initial,
  categories,
  units,
  onChange,
  onGenerateBarcode,
  onSubmit,
  onClose,
}: {
  mode: FormMode;
  initial: ProductForm;
  categories: CategoryRow[];
  units: UnitRow[];
  // Every change of the fields, so the page can remember the last choices.
  onChange?: (form: ProductForm) => void;
  onGenerateBarcode: () => Promise<string>;
  // The form and the product's stored barcodes (none for a new product).
  onSubmit: (form: ProductForm, storedBarcodes: string[]) => Promise<void>;
  onClose: () => void;
}) {
  const [form, setForm] = useState<ProductForm>(initial);
  // The edited product's every barcode, so that saving keeps the ones the
  // form does not show; the save waits for them.
  const editedId = mode.kind === "edit" ? mode.product.id : null;
  const loadBarcodes = useCallback(
    async (): Promise<string[]> => (editedId !== null && isDesktopShell() ? commands.erpListProductBarcodes(editedId) : []),
    [editedId],
  );
  const stored = useLoaded(loadBarcodes, []);
  const waiting = editedId !== null && (stored.loading || stored.error !== null);
  const formRef = useRef(form);
  const saving = useWriteOnce();
  const busy = saving.busy;
  const [problem, setProblem] = useState<string | null>(null);
  const edit = mode.kind === "edit";
  const set = <K extends keyof ProductForm>(key: K, value: ProductForm[K]) => {
    const next = { ...formRef.current, [key]: value };
    formRef.current = next;
    setForm(next);
    onChange?.(next);
  };
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || waiting) return;
    const wrong = formProblem(formRef.current, mode.kind === "edit" ? (mode.product.barcode ?? "") : null);
    setProblem(wrong);
    if (wrong !== null) return;
    await saving.run({ write: () => onSubmit(formRef.current, stored.data), done: () => {}, failed: () => {} });
  };
  const generate = async () => set("barcode", await onGenerateBarcode());
  // A new product starts with a fresh barcode.
  useEffect(() => {
    if (mode.kind === "new") void generate();
    // Once, when the form opens.
  }, []);

  return (
    <Modal
      title={edit ? "Ürün Bilgilerini Düzenle" : "Yeni Ürün Ekle"}
      subtitle={edit ? "Barkod, Kod, İsim ve Fiyat Bilgileri" : "Barkod, Kod, İsim, Birim, KDV ve Fiyat Bilgileri"}
      onClose={onClose}
      testId={edit ? "product-edit-dialog" : "product-new-dialog"}
    >
      <form onSubmit={submit} className="space-y-4">
        {mode.kind === "edit" && (
          <div className="rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-xs text-amber-900" data-testid="stock-band">
            <p className="font-semibold">
              Depo Durumu: Depoda Tanımlı ({quantityText(mode.product.total_stock)} {unitText(mode.product)})
            </p>
            <p className="mt-0.5">Fiziksel stok adedi bu ekranda düzenlenemez; sayım veya fatura ile güncellenir.</p>
          </div>
        )}
        <div className="grid grid-cols-2 gap-3">
          <label className={`${labelClass} col-span-2`}>
            Ürün Türü
            <select
              name="productType"
              className={fieldClass}
              value={form.productType}
              onChange={(e) => set("productType", e.target.value as ProductForm["productType"])}
            >
              <option value="SIMPLE">Standart Tekil Ürün</option>
              <option value="VARIANT">Varyantlı Ürün (Beden/Renk)</option>
            </select>
          </label>
          <label className={labelClass}>
            Stok Kodu (SKU)
            <input
              name="code"
              required
              className={fieldClass}
              placeholder="Örn: URN-1001"
              value={form.code}
              onChange={(e) => set("code", e.target.value)}
            />
          </label>
          <label className={labelClass}>
            Ürün Adı
            <input
              name="name"
              required
              className={fieldClass}
              placeholder="Örn: Slim Fit Pamuk Tişört veya Darbeli Matkap"
              value={form.name}
              onChange={(e) => set("name", e.target.value)}
            />
          </label>
          <label className={`${labelClass} col-span-2`}>
            Barkod No (EAN-13)
            <div className="flex gap-2">
              <input
                name="barcode"
                className={`${fieldClass} font-mono`}
                placeholder={edit ? "8690000000000" : "8690000000000 veya el ile okutun"}
                value={form.barcode}
                onChange={(e) => set("barcode", e.target.value)}
              />
              <button
                type="button"
                onClick={() => void generate()}
                className="mt-1 shrink-0 rounded-lg border border-zinc-200 px-3 text-xs font-semibold text-zinc-700 hover:bg-zinc-50"
              >
                {edit ? "Yeni Barkod Oluştur" : "Otomatik Barkod Üret"}
              </button>
            </div>
          </label>
          <label className={labelClass}>
            Kategori
            <select name="categoryId" className={fieldClass} value={form.categoryId} onChange={(e) => set("categoryId", e.target.value)}>
              {categories.length === 0 && !edit && <option value="">Genel Kategori</option>}
              {categories.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                </option>
              ))}
            </select>
          </label>
          <label className={labelClass}>
            Ölçü Birimi
            <select name="unitId" className={fieldClass} value={form.unitId} onChange={(e) => set("unitId", e.target.value)}>
              {units.length === 0 && <option value={DEFAULT_UNIT}>ADET</option>}
              {units.map((u) => (
                <option key={u.id} value={u.id}>
                  {u.name} ({u.code})
                </option>
              ))}
            </select>
          </label>
          <label className={labelClass}>
            Alış Fiyatı (TL)
            <NumberField
              name="purchaseLira"
              parse={parseLira}
              refusal="Tutar okunamadı: örnek 1.234,56 veya 1234,56"
              className={fieldClass}
              value={form.purchaseLira}
              onChange={(text) => set("purchaseLira", text)}
            />
          </label>
          <label className={labelClass}>
            Satış Fiyatı (TL)
            <NumberField
              name="saleLira"
              required
              parse={parseLira}
              refusal="Tutar okunamadı: örnek 1.234,56 veya 1234,56"
              className={fieldClass}
              value={form.saleLira}
              onChange={(text) => set("saleLira", text)}
            />
          </label>
          <label className={labelClass}>
            KDV (%)
            <select name="vatRate" className={fieldClass} value={form.vatRate} onChange={(e) => set("vatRate", Number(e.target.value))}>
              {vatChoicesWith(initial.vatRate).map((v) => (
                <option key={v.value} value={v.value}>
                  {v.label}
                </option>
              ))}
            </select>
          </label>
          {edit && (
            <label className={labelClass}>
              Kritik Stok Uyarısı (Eşik Seviyesi)
              <NumberField name="minStock" className={fieldClass} value={form.minStock} onChange={(text) => set("minStock", text)} />
            </label>
          )}
        </div>
        <LoadError what="Ürünün kayıtlı barkodları" error={editedId !== null ? stored.error : null} onRetry={() => void stored.reload()} />
        {problem !== null && (
          <p role="alert" className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-800" data-testid="product-form-problem">
            {problem}
          </p>
        )}
        <div className="flex justify-end gap-2 border-t border-zinc-100 pt-4">
          <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700 hover:bg-zinc-50">
            Vazgeç
          </button>
          <button
            type="submit"
            disabled={busy || waiting}
            className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white hover:bg-zinc-800 disabled:opacity-60"
          >
            {edit ? "Kimlik Değişikliklerini Kaydet" : "Ürün Kimliğini Kaydet"}
          </button>
        </div>
      </form>
    </Modal>
  );
}
