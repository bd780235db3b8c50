// A physical count of one product in one warehouse: the expected figure is
// that warehouse's own, never an all-warehouse total.
import { useCallback, useState } from "react";
import { commands, isDesktopShell, type ProductListRow, type WarehouseRow } from "../../bridge";
import { LoadError, useLoaded } from "../../components/loaded";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { useWriteOnce } from "../../components/write";
import { quantityText } from "./inventoryLogic";
import { QuantityInput } from "./QuantityInput";
import { differenceText } from "./stockLogic";

export interface CountRequest {
  warehouseId: string;
  counted: number;
  expected: number;
  notes: string;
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
  const [warehouseId, setWarehouseId] = useState(startWarehouse);
  // The chosen warehouse's own figure: the list's when the list shows that
  // warehouse, else read from the core.
  const loadExpected = useCallback(async (): Promise<number> => {
    if (warehouseId === listedIn) return product.total_stock;
    if (!warehouseId || !isDesktopShell()) return 0;
    const rows = await commands.erpGetWarehouseStocks(warehouseId);
    return rows.find((r) => r.product_id === product.id)?.quantity ?? 0;
  }, [warehouseId, listedIn, product]);
  const figure = useLoaded(loadExpected, 0);
  // null while the figure is read, or when it could not be.
  const expected = figure.loading || figure.error !== null ? null : figure.data;
  // What was typed for the figure on screen; the figure itself until then
  // (null: the text is no number).
  const [typed, setTyped] = useState<{ warehouseId: string; expected: number; counted: number | null } | null>(null);
  const counted = typed !== null && typed.warehouseId === warehouseId && typed.expected === expected ? typed.counted : expected;
  const [notes, setNotes] = useState("Dönemsel fiili sayım farkı düzeltmesi");
  const sending = useWriteOnce();
  const busy = sending.busy;
  const unit = product.unit_code || "Adet";

  const submit = async () => {
    if (expected === null || counted === null) return;
    await sending.run({ write: () => onSubmit({ warehouseId, counted, expected, notes }), done: () => {}, failed: () => {} });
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
      </div>
      <div className="mt-4 grid grid-cols-2 gap-3">
        <label className={`${labelClass} col-span-2`}>
          Sayılan Depo
          <select name="countWarehouse" className={fieldClass} value={warehouseId} onChange={(e) => setWarehouseId(e.target.value)}>
            {warehouses.map((w) => (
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
        <label className={labelClass}>
          Fiili Sayılan Miktar
          <QuantityInput
            key={`${warehouseId}:${expected ?? ""}`}
            label="Fiili Sayılan Miktar"
            className={fieldClass}
            value={expected ?? 0}
            onValue={(n) => expected !== null && setTyped({ warehouseId, expected, counted: n })}
          />
        </label>
      </div>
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
