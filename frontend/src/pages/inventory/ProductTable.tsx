// The stock list: a table in its own scrolling box that draws only the rows
// in view (and a few around them), so a list of any length costs the same
// to draw; rows above and below are stood in for by two empty rows of their
// height. Rows are one line high (long texts are cut with an ellipsis and
// shown whole on hover), so a row's place is its number times its height.
import { ArrowLeftRight, ClipboardCheck, Pencil, Tag, Trash2 } from "lucide-react";
import { type ReactNode, useRef } from "react";
import type { ProductListRow } from "../../bridge";
import { formatKurus } from "../../lib/money";
import { type HeaderCheck, isCritical, quantityText, toggleOne, toggleVisible, unitText, vatText } from "./inventoryLogic";
import type { Inventory } from "./useInventory";
import { useRowWindow } from "./useRowWindow";

const ROW_HEIGHT = 45;
const COLUMNS = 11;

export function ProductTable({
  inventory: inv,
  rows,
  check,
}: {
  inventory: Inventory;
  rows: readonly ProductListRow[];
  check: HeaderCheck;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const { first, end, before, after } = useRowWindow(scroller, rows.length, ROW_HEIGHT);
  const { selection, setSelection, products } = inv;

  return (
    <div ref={scroller} className="max-h-[70vh] overflow-auto" data-testid="product-scroller">
      <table className="w-full text-sm" data-testid="product-table">
        <thead className="sticky top-0 z-10">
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
                onChange={() => setSelection(toggleVisible(rows, selection))}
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
          {rows.length === 0 ? (
            <tr>
              <td colSpan={COLUMNS} className="px-3 py-10 text-center text-zinc-500" data-testid="empty-table">
                {inv.productList.error !== null
                  ? "Ürün listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin."
                  : products.length === 0
                    ? 'Henüz kayıtlı ürün bulunmuyor. "Yeni Ürün Ekle" butonuna basarak ilk ürününüzü ekleyin.'
                    : "Arama veya kategori kriterine uygun ürün bulunamadı."}
              </td>
            </tr>
          ) : (
            <>
              {before > 0 && (
                <tr aria-hidden style={{ height: before }}>
                  <td colSpan={COLUMNS} />
                </tr>
              )}
              {rows.slice(first, end).map((p) => (
                <ProductRow
                  key={p.id}
                  product={p}
                  selected={selection.includes(p.id)}
                  inventory={inv}
                  onSelect={() => setSelection((s) => toggleOne(s, p.id))}
                />
              ))}
              {after > 0 && (
                <tr aria-hidden style={{ height: after }}>
                  <td colSpan={COLUMNS} />
                </tr>
              )}
            </>
          )}
        </tbody>
      </table>
    </div>
  );
}

function ProductRow({
  product: p,
  selected,
  inventory: inv,
  onSelect,
}: {
  product: ProductListRow;
  selected: boolean;
  inventory: Inventory;
  onSelect: () => void;
}) {
  const critical = isCritical(p);
  return (
    <tr className="border-b border-zinc-100 whitespace-nowrap" style={{ height: ROW_HEIGHT }} data-testid="product-row" data-id={p.id}>
      <td className="px-3 py-2">
        <input type="checkbox" aria-label={`${p.name} seç`} checked={selected} onChange={onSelect} />
      </td>
      <td className="px-3 py-2 font-mono text-xs">{p.barcode || "Barkod yok"}</td>
      <td className="px-3 py-2 font-mono text-xs">{p.code}</td>
      <td className="max-w-72 truncate px-3 py-2 font-medium text-zinc-900" title={p.name}>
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
          <RowButton title="Ürün Kimlik Kartını Düzenle" onClick={() => inv.openEdit(p)}>
            <Pencil className="size-4" aria-hidden />
          </RowButton>
          <RowButton
            title="Depo Fiili Stok Sayımı / Düzeltme"
            onClick={() => inv.setDialog({ kind: "count", product: p, warehouseId: inv.startWarehouse() })}
          >
            <ClipboardCheck className="size-4" aria-hidden />
          </RowButton>
          {inv.multiWarehouse && (
            <RowButton title="Depolar Arası Transfer Yap" onClick={() => inv.setDialog({ kind: "transfer", product: p })}>
              <ArrowLeftRight className="size-4" aria-hidden />
            </RowButton>
          )}
          <RowButton title="Fiyat & Barkod Etiketi Bas" onClick={() => inv.setDialog({ kind: "label", product: p })}>
            <Tag className="size-4" aria-hidden />
          </RowButton>
          <RowButton title="Depo Stoğundan Kaldır (Katalogda Saklanır)" danger onClick={() => inv.setDialog({ kind: "delete", product: p })}>
            <Trash2 className="size-4" aria-hidden />
          </RowButton>
        </div>
      </td>
    </tr>
  );
}

function RowButton({ title, onClick, danger = false, children }: { title: string; onClick: () => void; danger?: boolean; children: ReactNode }) {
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
