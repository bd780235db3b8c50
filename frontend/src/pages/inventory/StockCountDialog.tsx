// A physical count of one product in one warehouse: the expected figure is
// that warehouse's own, never an all-warehouse total. A model is counted by
// its variants (their pieces are its stock), in the default warehouse.
import { useCallback, useState } from "react";
import { commands, isDesktopShell, type MatrixVariantSummary, type ProductListRow, type WarehouseRow } from "../../bridge";
import { LoadError, useLoaded } from "../../components/loaded";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { useWriteOnce } from "../../components/write";
import { newRecordId } from "../../lib/ids";
import { isModel, quantityText } from "./inventoryLogic";
import { QuantityInput } from "./QuantityInput";
import { defaultWarehouseId, differenceText } from "./stockLogic";

export interface VariantCount {
  variant_id: string;
  counted_quantity: number;
}

export interface CountRequest {
  // The document's id, made when the dialog opens: a count sent again after
  // a lost answer names the same document.
  countId: string;
  warehouseId: string;
  counted: number;
  expected: number;
  notes: string;
  // A model's count: one figure per variant.
  variants?: VariantCount[];
}

export function StockCountDialog({
  product,
  warehouses,
  startWarehouse,
  listedIn,
  onSubmit,
  onClose,
}: {
  product: ProductListRow;
  warehouses: WarehouseRow[];
  startWarehouse: string;
  // The warehouse whose figure the list shows as total_stock (none: the sum).
  listedIn: string | null;
  onSubmit: (request: CountRequest) => Promise<void>;
  onClose: () => void;
}) {
  const model = isModel(product);
  const [countId] = useState(() => newRecordId("CNT"));
  // A model's pieces are kept in the default warehouse alone.
  const [warehouseId, setWarehouseId] = useState(() => (model ? defaultWarehouseId(warehouses) || startWarehouse : startWarehouse));
  const choices = model ? warehouses.filter((w) => w.id === warehouseId) : warehouses;
  const loadVariants = useCallback(
    async (): Promise<MatrixVariantSummary[]> =>
      model && isDesktopShell() ? (await commands.getModelMatrix(product.id)).existing_variants : [],
    [model, product.id],
  );
  const variants = useLoaded(loadVariants, [] as MatrixVariantSummary[]);
  const [variantTyped, setVariantTyped] = useState<Record<string, number | null>>({});
  // The chosen warehouse's own figure: the list's when the list shows that
  // warehouse, else read from the core.
  const loadExpected = useCallback(async (): Promise<number> => {
    if (model) return 0;
    if (warehouseId === listedIn) return product.total_stock;
    if (!warehouseId || !isDesktopShell()) return 0;
    const rows = await commands.erpGetWarehouseStocks(warehouseId);
    return rows.find((r) => r.product_id === product.id)?.quantity ?? 0;
  }, [warehouseId, listedIn, product, model]);
  const figure = useLoaded(loadExpected, 0);
  // null while the figure is read, or when it could not be.
  const variantsShown = !(variants.loading || variants.error !== null);
  const variantCounts: VariantCount[] | null = !variantsShown
    ? null
    : variants.data.map((v) => ({ variant_id: v.variant_id, counted_quantity: variantTyped[v.variant_id] ?? v.stock_quantity }));
  const wholeCounts =
    variantCounts !== null &&
    variants.data.every((v) => {
      const typedValue = variantTyped[v.variant_id];
      return typedValue !== null && (typedValue === undefined || (Number.isInteger(typedValue) && typedValue >= 0));
    });
  const modelExpected = variantsShown ? variants.data.reduce((sum, v) => sum + v.stock_quantity, 0) : null;
  const expected = model ? modelExpected : figure.loading || figure.error !== null ? null : figure.data;
  // What was typed for the figure on screen; the figure itself until then
  // (null: the text is no number).
  const [typed, setTyped] = useState<{ warehouseId: string; expected: number; counted: number | null } | null>(null);
  const counted = model
    ? wholeCounts && variantCounts !== null
      ? variantCounts.reduce((sum, v) => sum + v.counted_quantity, 0)
      : null
    : typed !== null && typed.warehouseId === warehouseId && typed.expected === expected
      ? typed.counted
      : expected;
  const [notes, setNotes] = useState("Dönemsel fiili sayım farkı düzeltmesi");
  const sending = useWriteOnce();
  const busy = sending.busy;
  const unit = product.unit_code || "Adet";

  const submit = async () => {
    if (expected === null || counted === null) return;
    if (model && (variantCounts === null || variantCounts.length === 0)) return;
    const request: CountRequest = { countId, warehouseId, counted, expected, notes, ...(model ? { variants: variantCounts ?? [] } : {}) };
    await sending.run({ write: () => onSubmit(request), done: () => {}, failed: () => {} });
  };

  return (
    <Modal title="Fiili Stok Sayımı & Fire Düzeltme" onClose={onClose} testId="count-dialog">
      <div className="rounded-lg bg-zinc-50 p-3 text-sm">
        <p className="font-semibold text-zinc-900">{product.name}</p>
        <p className="text-xs text-zinc-500">
          Kod: {product.code}
          {product.barcode ? ` | Barkod: ${product.barcode}` : ""}
        </p>
      </div>
      <div className="mt-3">
        <LoadError what="Depo stoğu" error={figure.error} onRetry={() => void figure.reload()} />
        <LoadError what="Modelin varyantları" error={variants.error} onRetry={() => void variants.reload()} />
      </div>
      {model && (
        <p className="mt-3 rounded-lg border border-violet-200 bg-violet-50 px-3 py-2 text-xs text-violet-900" data-testid="count-model-note">
          Bu ürün bir model: stoğu beden/renk varyantlarında, varsayılan depoda tutulur. Her varyantı ayrı sayın; modelin
          stoğu varyantlarının toplamıdır.
        </p>
      )}
      <div className="mt-4 grid grid-cols-2 gap-3">
        <label className={`${labelClass} col-span-2`}>
          Sayılan Depo
          <select name="countWarehouse" className={fieldClass} value={warehouseId} onChange={(e) => setWarehouseId(e.target.value)}>
            {choices.map((w) => (
              <option key={w.id} value={w.id}>
                {w.is_default ? `${w.name} (Varsayılan)` : w.name}
              </option>
            ))}
          </select>
        </label>
        <div className={labelClass}>
          Kayıtlı Sistem Stoğu
          <p className="mt-2 text-base font-bold text-zinc-900" data-testid="count-expected">
            {expected === null ? "…" : `${quantityText(expected)} ${unit}`}
          </p>
        </div>
        {model ? (
          <div className={labelClass}>
            Fiili Sayılan Miktar
            <p className="mt-2 text-base font-bold text-zinc-900" data-testid="count-counted">
              {counted === null ? "…" : `${quantityText(counted)} ${unit}`}
            </p>
          </div>
        ) : (
        <label className={labelClass}>
          Fiili Sayılan Miktar
          <QuantityInput
            key={`${warehouseId}:${expected ?? ""}`}
            label="Fiili Sayılan Miktar"
            className={fieldClass}
            value={expected ?? 0}
            // Closed until the expected figure is on screen: the field is
            // made afresh for it, and what was typed before would be lost.
            disabled={expected === null}
            onValue={(n) => expected !== null && setTyped({ warehouseId, expected, counted: n })}
          />
        </label>
        )}
      </div>
      {model && variantsShown && (
        <div className="mt-3 max-h-64 overflow-y-auto rounded-lg border border-zinc-200" data-testid="count-variants">
          {variants.data.length === 0 && <p className="p-3 text-sm text-zinc-500">Modelin varyantı yok: önce Renk × Beden Matrisi'nden varyant ekleyin.</p>}
          {variants.data.map((v) => (
            <div key={v.variant_id} className="grid grid-cols-3 items-center gap-2 border-b border-zinc-100 px-3 py-2 text-sm last:border-0">
              <span className="text-zinc-800">
                {[v.color, v.size].filter((t) => t !== "").join(" / ") || v.sku}
                <span className="block text-[11px] text-zinc-500">{v.sku}</span>
              </span>
              <span className="text-zinc-600">Sistem: {quantityText(v.stock_quantity)} {unit}</span>
              <QuantityInput
                label={`Sayılan ${v.sku}`}
                className={fieldClass}
                value={v.stock_quantity}
                onValue={(n) => setVariantTyped((t) => ({ ...t, [v.variant_id]: n }))}
              />
            </div>
          ))}
          {!wholeCounts && <p className="px-3 py-2 text-xs text-red-700">Varyant miktarı sıfır veya pozitif bir tam sayı olmalıdır.</p>}
        </div>
      )}
      <p className="mt-3 text-sm text-zinc-700" data-testid="count-difference">
        Sayım Farkı: {expected === null || counted === null ? "…" : differenceText(counted, expected, unit)}
      </p>
      <label className={`${labelClass} mt-3`}>
        Sayım / Düzeltme Notu
        <input className={fieldClass} value={notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <div className="mt-5 flex justify-end gap-2">
        <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700">
          Vazgeç
        </button>
        <button
          type="button"
          disabled={busy || expected === null || counted === null || warehouseId === ""}
          onClick={() => void submit()}
          className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
        >
          Sayımı Onayla & Stoğu Güncelle
        </button>
      </div>
    </Modal>
  );
}
