// New stock figures for every product of one warehouse at once. The entry
// starts from that warehouse's own figures, and only changed rows are sent.
// Only the rows in view are drawn; what was typed is kept here, so a row
// scrolled away and back shows it again.
import { useCallback, useMemo, useRef, useState } from "react";
import { commands, isDesktopShell, type ProductListRow, type StockQuantity, type WarehouseRow } from "../../bridge";
import { LoadError, useLoaded } from "../../components/loaded";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { NumberField } from "../../components/NumberField";
import { useWriteOnce } from "../../components/write";
import { parseDecimal } from "../../lib/numbers";
import { isModel, quantityText, unitText } from "./inventoryLogic";
import { QUANTITY_REFUSAL, quantityField } from "./QuantityInput";
import { changedStocks, raiseAll, startingStocks, stockMap } from "./stockLogic";
import { useRowWindow } from "./useRowWindow";

// One line with its field.
const ROW_HEIGHT = 47;

export function BulkStockDialog({
  products: listed,
  warehouses,
  startWarehouse,
  listedIn,
  onSubmit,
  onClose,
}: {
  products: ProductListRow[];
  warehouses: WarehouseRow[];
  startWarehouse: string;
  // The warehouse whose figures the list shows as total_stock (none: the sums).
  listedIn: string | null;
  // Answers the core's refusal, or null once the figures are written.
  onSubmit: (warehouseId: string, items: StockQuantity[]) => Promise<string | null>;
  onClose: () => void;
}) {
  // A model is not entered here: its pieces are its variants', set in its
  // matrix or counted in its count.
  const products = useMemo(() => listed.filter((p) => !isModel(p)), [listed]);
  const [warehouseId, setWarehouseId] = useState(startWarehouse);
  // The warehouse's own figures: the list's when the list shows that
  // warehouse, else read from the core.
  const loadCurrent = useCallback(async (): Promise<Map<string, number>> => {
    if (warehouseId === listedIn) return new Map(products.map((p) => [p.id, p.total_stock]));
    if (!warehouseId || !isDesktopShell()) return new Map();
    return stockMap(await commands.erpGetWarehouseStocks(warehouseId));
  }, [warehouseId, listedIn, products]);
  const figures = useLoaded<Map<string, number> | null>(loadCurrent, null);
  // null while the figures are read, or when they could not be.
  const current = figures.loading || figures.error !== null ? null : figures.data;
  const [entered, setEntered] = useState<Map<string, number>>(new Map());
  // What was typed in each field since the entry started; a field not typed
  // in shows its number.
  const [texts, setTexts] = useState<ReadonlyMap<string, string>>(new Map());
  const restart = (next: Map<string, number>) => {
    setEntered(next);
    setTexts(new Map());
  };
  // New figures start the entry from them.
  const [startedFrom, setStartedFrom] = useState<Map<string, number> | null>(null);
  if (current !== null && current !== startedFrom) {
    setStartedFrom(current);
    restart(startingStocks(products, current));
  }
  const saving = useWriteOnce();
  const busy = saving.busy;
  const [refusal, setRefusal] = useState<string | null>(null);

  const changed = useMemo(() => (current ? changedStocks(products, entered, current) : []), [products, entered, current]);
  const changedIds = useMemo(() => new Set(changed.map((c) => c.product_id)), [changed]);
  // The products whose typed text is no number, in list order.
  const refused = useMemo(() => {
    const wrong = new Set([...texts].filter(([, t]) => t.trim() !== "" && parseDecimal(t) === null).map(([id]) => id));
    return wrong.size === 0 ? [] : products.filter((p) => wrong.has(p.id));
  }, [texts, products]);

  const typed = (id: string, text: string, q: number | null) => {
    setTexts((m) => new Map(m).set(id, text));
    if (text.trim() === "") setEntered((m) => new Map(m).set(id, 0));
    else if (q !== null) setEntered((m) => new Map(m).set(id, q));
  };

  const scroller = useRef<HTMLDivElement>(null);
  const { first, end, before, after } = useRowWindow(scroller, products.length, ROW_HEIGHT);

  const save = async () => {
    if (!current || refused.length > 0) return;
    await saving.run({ write: () => onSubmit(warehouseId, changed), done: (text) => setRefusal(text ?? null), failed: () => {} });
  };

  return (
    <Modal title="Toplu Stok Girişi & Güncelleme" subtitle="Tüm ürünlerin mağaza stoklarını tek ekranda güncelleyin" onClose={onClose} wide testId="bulk-stock-dialog">
      <div className="flex flex-wrap items-end gap-3">
        <label className={labelClass}>
          Depo
          <select name="bulkWarehouse" className={fieldClass} value={warehouseId} onChange={(e) => setWarehouseId(e.target.value)}>
            {warehouses.map((w) => (
              <option key={w.id} value={w.id}>
                {w.is_default ? `${w.name} (Varsayılan)` : w.name}
              </option>
            ))}
          </select>
        </label>
        <div className="flex items-center gap-2 text-sm">
          <span className="font-semibold text-zinc-700">Hızlı Ekle:</span>
          <button type="button" disabled={!current} onClick={() => restart(raiseAll(products, entered, 5))} className="rounded border border-zinc-200 px-2 py-1 disabled:opacity-60">
            Tümüne +5
          </button>
          <button type="button" disabled={!current} onClick={() => restart(raiseAll(products, entered, 10))} className="rounded border border-zinc-200 px-2 py-1 disabled:opacity-60">
            Tümüne +10
          </button>
          <button type="button" disabled={!current} onClick={() => current && restart(startingStocks(products, current))} className="rounded border border-zinc-200 px-2 py-1 disabled:opacity-60">
            Değişiklikleri Sıfırla
          </button>
          <span className="text-zinc-500">{products.length} ürün</span>
        </div>
      </div>
      <div className="mt-3">
        <LoadError what="Depo stokları" error={figures.error} onRetry={() => void figures.reload()} />
      </div>
      <div ref={scroller} className="mt-4 max-h-[55vh] overflow-auto rounded-xl border border-zinc-200">
        <table className="w-full text-sm">
          <thead className="sticky top-0 bg-zinc-50">
            <tr className="text-left text-xs text-zinc-500">
              <th className="px-3 py-2">Stok Kodu</th>
              <th className="px-3 py-2">Ürün Adı</th>
              <th className="px-3 py-2">Kategori</th>
              <th className="px-3 py-2">Mevcut Stok</th>
              <th className="px-3 py-2">Yeni Stok Miktarı</th>
            </tr>
          </thead>
          <tbody>
            {before > 0 && (
              <tr aria-hidden style={{ height: before }}>
                <td colSpan={5} />
              </tr>
            )}
            {products.slice(first, end).map((p) => (
              <tr
                key={p.id}
                className={`border-t border-zinc-100 whitespace-nowrap ${changedIds.has(p.id) ? "bg-amber-50" : ""}`}
                style={{ height: ROW_HEIGHT }}
                data-testid="bulk-row"
                data-changed={changedIds.has(p.id) ? "1" : "0"}
              >
                <td className="px-3 py-2 font-mono text-xs">{p.code}</td>
                <td className="max-w-64 truncate px-3 py-2" title={p.name}>
                  {p.name}
                </td>
                <td className="px-3 py-2">{p.category_name || "-"}</td>
                <td className="px-3 py-2" data-testid="bulk-current">
                  {current ? `${quantityText(current.get(p.id) ?? 0)} ${unitText(p)}` : "…"}
                </td>
                <td className="px-3 py-2">
                  <NumberField
                    aria-label={`${p.name} yeni stok`}
                    className="w-24 rounded border border-zinc-200 px-2 py-1 text-right"
                    value={texts.get(p.id) ?? quantityField(entered.get(p.id) ?? 0)}
                    // Closed while the figures are read: they start the
                    // entry afresh, and would drop what was typed before.
                    disabled={current === null}
                    refusal={QUANTITY_REFUSAL}
                    onChange={(text, q) => typed(p.id, text, q)}
                  />
                </td>
              </tr>
            ))}
            {after > 0 && (
              <tr aria-hidden style={{ height: after }}>
                <td colSpan={5} />
              </tr>
            )}
          </tbody>
        </table>
      </div>
      {refused.length > 0 && (
        <p role="alert" className="mt-3 text-sm text-red-700" data-testid="bulk-stock-problem">
          Okunamayan miktar: {refused.map((p) => p.name).join(", ")}. Kaydetmeden önce düzeltin (örnek: 12,5 veya 1.234).
        </p>
      )}
      {refusal !== null && (
        <p role="alert" className="mt-3 text-sm text-red-700" data-testid="bulk-stock-refusal">
          Toplu stok kaydedilemedi: {refusal}
        </p>
      )}
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700">
          Vazgeç
        </button>
        <button
          type="button"
          disabled={busy || !current || refused.length > 0}
          onClick={() => void save()}
          className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
        >
          {busy ? "Kaydediliyor..." : "Tüm Stok Değişikliklerini Kaydet"}
        </button>
      </div>
    </Modal>
  );
}
