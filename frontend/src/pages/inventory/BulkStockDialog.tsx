// New stock figures for every product of one warehouse at once. The entry
// starts from that warehouse's own figures, and only changed rows are sent.
import { useEffect, useMemo, useState } from "react";
import { commands, isDesktopShell, type ProductListRow, type StockQuantity, type WarehouseRow } from "../../bridge";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { quantityText, unitText } from "./inventoryLogic";
import { QuantityInput } from "./QuantityInput";
import { changedStocks, raiseAll, startingStocks } from "./stockLogic";

export function BulkStockDialog({
  products,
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
  onSubmit: (warehouseId: string, items: StockQuantity[]) => Promise<void>;
  onClose: () => void;
}) {
  const [warehouseId, setWarehouseId] = useState(startWarehouse);
  // The warehouse's own figures; null while they are read.
  const [current, setCurrent] = useState<Map<string, number> | null>(null);
  const [entered, setEntered] = useState<Map<string, number>>(new Map());
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    const take = (map: Map<string, number>) => {
      if (!live) return;
      setCurrent(map);
      setEntered(startingStocks(products, map));
    };
    if (warehouseId === listedIn) {
      take(new Map(products.map((p) => [p.id, p.total_stock])));
    } else if (!warehouseId || !isDesktopShell()) {
      take(new Map());
    } else {
      setCurrent(null);
      commands
        .erpGetWarehouseStocks(warehouseId)
        .then((rows) => take(new Map(rows.map((r) => [r.product_id, r.quantity]))))
        .catch((e: unknown) => {
          console.error("Depo stokları okunamadı:", e);
          take(new Map());
        });
    }
    return () => {
      live = false;
    };
  }, [warehouseId, listedIn, products]);

  const changed = useMemo(() => (current ? changedStocks(products, entered, current) : []), [products, entered, current]);
  const changedIds = useMemo(() => new Set(changed.map((c) => c.product_id)), [changed]);

  const save = async () => {
    if (!current) return;
    setBusy(true);
    try {
      await onSubmit(warehouseId, changed);
    } finally {
      setBusy(false);
    }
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
          <button type="button" disabled={!current} onClick={() => setEntered((m) => raiseAll(products, m, 5))} className="rounded border border-zinc-200 px-2 py-1 disabled:opacity-60">
            Tümüne +5
          </button>
          <button type="button" disabled={!current} onClick={() => setEntered((m) => raiseAll(products, m, 10))} className="rounded border border-zinc-200 px-2 py-1 disabled:opacity-60">
            Tümüne +10
          </button>
          <button type="button" disabled={!current} onClick={() => current && setEntered(startingStocks(products, current))} className="rounded border border-zinc-200 px-2 py-1 disabled:opacity-60">
            Değişiklikleri Sıfırla
          </button>
          <span className="text-zinc-500">{products.length} ürün</span>
        </div>
      </div>
      <div className="mt-4 max-h-[55vh] overflow-auto rounded-xl border border-zinc-200">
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
            {products.map((p) => (
              <tr key={p.id} className={`border-t border-zinc-100 ${changedIds.has(p.id) ? "bg-amber-50" : ""}`} data-testid="bulk-row" data-changed={changedIds.has(p.id) ? "1" : "0"}>
                <td className="px-3 py-2 font-mono text-xs">{p.code}</td>
                <td className="px-3 py-2">{p.name}</td>
                <td className="px-3 py-2">{p.category_name || "-"}</td>
                <td className="px-3 py-2" data-testid="bulk-current">
                  {current ? `${quantityText(current.get(p.id) ?? 0)} ${unitText(p)}` : "…"}
                </td>
                <td className="px-3 py-2">
                  <QuantityInput
                    label={`${p.name} yeni stok`}
                    className="w-24 rounded border border-zinc-200 px-2 py-1 text-right"
                    value={entered.get(p.id) ?? 0}
                    onValue={(q) => setEntered((m) => new Map(m).set(p.id, q))}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700">
          Vazgeç
        </button>
        <button
          type="button"
          disabled={busy || !current}
          onClick={() => void save()}
          className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
        >
          {busy ? "Kaydediliyor..." : "Tüm Stok Değişikliklerini Kaydet"}
        </button>
      </div>
    </Modal>
  );
}
