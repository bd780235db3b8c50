// The cart's lines: selection, quantities, removal, labels and the banner of
// a restored draft.
import { Minus, Plus, ShoppingCart, Tag, Trash2, Zap } from "lucide-react";
import { memo } from "react";
import type { CartLineInput, CartTotals } from "../../bridge";
import { formatKurus, minusMoney } from "../../lib/money";
import { vatRatePointText } from "../../lib/rates";
import { rowTotal } from "./cart";

// The icons as elements made once: drawn again, a row or panel hands React
// the same element, and React leaves it as it is.
const minusIcon = <Minus className="size-3" aria-hidden />;
const plusIcon = <Plus className="size-3" aria-hidden />;
const trashIcon = <Trash2 className="size-4" aria-hidden />;
const cartIcon = <ShoppingCart className="size-4 text-[#A66B49]" aria-hidden />;
const tagIcon = <Tag className="size-3" aria-hidden />;
const zapIcon = <Zap className="size-3" aria-hidden />;
const emptyCartIcon = <ShoppingCart className="size-10 text-zinc-300" aria-hidden />;

export interface CartTableProps {
  items: CartLineInput[];
  selectedLineIndex: number;
  calculatedReceipt: CartTotals | null;
  draftCartRecovered: boolean;
  onSelectLine: (index: number) => void;
  onUpdateQuantity: (index: number, delta: number) => void;
  onOpenQuantityModal: (index: number) => void;
  onRemoveLine: (index: number) => void;
  onClearCart: () => void;
  onPrintLabels: (format: "zpl" | "tspl") => void;
}

// On narrower screens the code, VAT and discount columns fold into the name
// and total cells, and below 1280 pixels the unit price too, so the table
// never runs past its column and the name keeps its room (a 1024×768 till).
const WIDE = "hidden 2xl:table-cell";
const NARROW = "2xl:hidden";
const MID = "hidden xl:table-cell";

interface CartRowProps {
  line: CartLineInput;
  index: number;
  selected: boolean;
  discount: number;
  net: number;
  onSelectLine: (index: number) => void;
  onUpdateQuantity: (index: number, delta: number) => void;
  onOpenQuantityModal: (index: number) => void;
  onRemoveLine: (index: number) => void;
}

// One line of the cart. A scan draws its own row (and the row that loses the
// selection), not every row of the cart again.
const CartRow = memo(function CartRow(p: CartRowProps) {
  const line = p.line;
  return (
    <tr
      data-testid="cart-row"
      data-selected={p.selected ? "true" : "false"}
      onClick={() => p.onSelectLine(p.index)}
      className={`cursor-pointer border-t border-zinc-100 ${p.selected ? "bg-[#A66B49]/10" : "hover:bg-zinc-50"}`}
    >
      <td className="px-2 py-2 text-zinc-500">{p.index + 1}</td>
      <td className={`${WIDE} truncate px-2 py-2 font-mono text-xs`} title={line.sku} data-testid="cart-sku">
        {line.sku}
      </td>
      <td className="px-2 py-2">
        <div className="truncate font-medium text-zinc-900" title={line.product_name} data-testid="cart-name">
          {line.product_name}
        </div>
        <div className={`${NARROW} truncate text-xs text-zinc-400`} title={line.sku}>
          <span className="font-mono">{line.sku}</span> · {vatRatePointText(line.tax_rate)} KDV
          <span className="xl:hidden"> · {formatKurus(line.unit_price)}</span>
        </div>
      </td>
      <td className={`${WIDE} px-2 py-2 text-xs`}>{vatRatePointText(line.tax_rate)}</td>
      <td className="px-1 py-2">
        <div className="flex items-center justify-center gap-1">
          <button
            type="button"
            aria-label="Azalt"
            onClick={(e) => {
              e.stopPropagation();
              p.onUpdateQuantity(p.index, -1);
            }}
            className="rounded border border-zinc-200 p-1 hover:bg-zinc-100"
          >
            {minusIcon}
          </button>
          <button
            type="button"
            title="Adet düzenlemek için tıklayın [F2]"
            data-testid="cart-quantity"
            onClick={(e) => {
              e.stopPropagation();
              p.onOpenQuantityModal(p.index);
            }}
            className="min-w-8 rounded px-2 py-0.5 font-semibold hover:bg-zinc-100"
          >
            {line.quantity}
          </button>
          <button
            type="button"
            aria-label="Artır"
            onClick={(e) => {
              e.stopPropagation();
              p.onUpdateQuantity(p.index, 1);
            }}
            className="rounded border border-zinc-200 p-1 hover:bg-zinc-100"
          >
            {plusIcon}
          </button>
        </div>
      </td>
      <td className={`${MID} truncate px-2 py-2 text-right`}>{formatKurus(line.unit_price)}</td>
      <td className={`${WIDE} truncate px-2 py-2 text-right text-red-600`}>{p.discount > 0 ? minusMoney(p.discount) : "-"}</td>
      <td className="px-2 py-2 text-right">
        <div className="truncate font-semibold" data-testid="cart-line-total">
          {formatKurus(p.net)}
        </div>
        {p.discount > 0 && <div className={`${NARROW} truncate text-xs text-red-600`}>{minusMoney(p.discount)}</div>}
      </td>
      <td className="px-1 py-2">
        <button
          type="button"
          title="Kalemi sil (Delete)"
          onClick={(e) => {
            e.stopPropagation();
            p.onRemoveLine(p.index);
          }}
          className="rounded p-1 text-zinc-400 hover:bg-red-50 hover:text-red-600"
        >
          {trashIcon}
        </button>
      </td>
    </tr>
  );
});

export const CartTable = memo(function CartTable(p: CartTableProps) {
  const empty = p.items.length === 0;
  return (
    <section className="flex min-h-0 min-w-0 flex-1 flex-col rounded-2xl border border-zinc-200 bg-white" data-testid="cart-table">
      <header className="flex items-center justify-between gap-2 border-b border-zinc-100 px-4 py-3">
        <div className="flex items-center gap-2">
          {cartIcon}
          <h2 className="text-sm font-semibold text-zinc-900">Satış Kalemleri Tablosu</h2>
          <span className="rounded-full bg-zinc-100 px-2 py-0.5 text-xs text-zinc-600" data-testid="cart-count">
            {p.items.length} Kalem
          </span>
        </div>
        <div className="flex items-center gap-2">
          <button
            type="button"
            title="ZPL/Zebra barkod etiketi bas"
            disabled={empty}
            onClick={() => p.onPrintLabels("zpl")}
            className="flex items-center gap-1 rounded-lg border border-zinc-200 px-2 py-1 text-xs font-medium text-zinc-700 hover:bg-zinc-50 disabled:opacity-40"
          >
            {tagIcon}
            ZPL
          </button>
          <button
            type="button"
            title="TSPL/TSC barkod etiketi bas"
            disabled={empty}
            onClick={() => p.onPrintLabels("tspl")}
            className="flex items-center gap-1 rounded-lg border border-zinc-200 px-2 py-1 text-xs font-medium text-zinc-700 hover:bg-zinc-50 disabled:opacity-40"
          >
            {tagIcon}
            TSPL
          </button>
          <button
            type="button"
            title="Sepeti tamamen temizle [F12]"
            onClick={p.onClearCart}
            className="rounded-lg border border-red-200 px-2 py-1 text-xs font-medium text-red-600 hover:bg-red-50"
          >
            [F12] Temizle
          </button>
        </div>
      </header>
      {p.draftCartRecovered && (
        <div className="flex items-center justify-between gap-2 border-b border-amber-200 bg-amber-50 px-4 py-2 text-xs text-amber-800" data-testid="draft-banner">
          <span className="flex items-center gap-1">
            {zapIcon}⚡ Otomatik Kurtarma: Yarım kalan satış sepetiniz başarıyla geri yüklendi.
          </span>
          <button type="button" onClick={p.onClearCart} className="rounded border border-amber-300 px-2 py-0.5 font-medium hover:bg-amber-100">
            Sepeti Sıfırla
          </button>
        </div>
      )}
      <div className="min-h-0 flex-1 overflow-auto">
        {empty ? (
          <div className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center text-zinc-500">
            {emptyCartIcon}
            <p className="font-semibold text-zinc-700">Sepetiniz henüz boş</p>
            <p className="max-w-md text-sm">
              Barkod okutarak veya üstteki arama kutusuna ürün kodunu girerek satışa başlayabilirsiniz.
            </p>
          </div>
        ) : (
          <table className="w-full table-fixed text-sm">
            <thead className="sticky top-0 bg-zinc-50 text-left text-xs text-zinc-500">
              <tr>
                <th className="w-8 px-2 py-2">#</th>
                <th className={`${WIDE} w-40 px-2 py-2`}>Barkod / SKU</th>
                <th className="px-2 py-2">Ürün Tanımı</th>
                <th className={`${WIDE} w-14 px-2 py-2`}>KDV</th>
                <th className="w-24 px-1 py-2 text-center">Miktar</th>
                <th className={`${MID} w-28 px-2 py-2 text-right`}>Birim Fiyat</th>
                <th className={`${WIDE} w-28 px-2 py-2 text-right`}>İskonto Payı</th>
                <th className="w-28 px-2 py-2 text-right">Satır Toplamı</th>
                <th className="w-10 px-1 py-2" />
              </tr>
            </thead>
            <tbody>
              {p.items.map((line, i) => {
                const t = rowTotal(line, p.calculatedReceipt);
                return (
                  <CartRow
                    key={line.line_id}
                    line={line}
                    index={i}
                    selected={i === p.selectedLineIndex}
                    discount={t.discount}
                    net={t.net}
                    onSelectLine={p.onSelectLine}
                    onUpdateQuantity={p.onUpdateQuantity}
                    onOpenQuantityModal={p.onOpenQuantityModal}
                    onRemoveLine={p.onRemoveLine}
                  />
                );
              })}
            </tbody>
          </table>
        )}
      </div>
    </section>
  );
});
