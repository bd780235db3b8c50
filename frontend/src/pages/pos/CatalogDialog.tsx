// The touch catalog: every matching product as a card, in a virtual list so
// a catalog of any size draws only the rows on screen.
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useDeferredValue, useMemo, useRef } from "react";
import type { CartLineInput, ProductListRow } from "../../bridge";
import { formatKurus } from "../../lib/money";
import { PosDialog } from "./PosDialog";
import { ALL_CATEGORIES, cartQuantities, catalogProducts, inCart, type ProductIndex } from "./productSearch";

const COLUMNS = 4;
const ROW_HEIGHT = 148;

interface CatalogDialogProps {
  isOpen: boolean;
  index: ProductIndex;
  lines: CartLineInput[];
  searchText: string;
  onSearchText: (text: string) => void;
  category: string;
  onCategory: (category: string) => void;
  onPick: (product: ProductListRow) => void;
  onClose: () => void;
}

// Closed, the dialog is nothing: a change of the cart (each scan) costs it no
// drawing and no work over the catalog.
export const CatalogDialog = memo(function CatalogDialog(p: CatalogDialogProps) {
  return p.isOpen ? <OpenCatalog {...p} /> : null;
});

function OpenCatalog({ index, lines, searchText, onSearchText, category, onCategory, onPick, onClose }: CatalogDialogProps) {
  const text = useDeferredValue(searchText);
  const shown = useMemo(() => catalogProducts(index, text, category), [index, text, category]);
  const quantities = useMemo(() => cartQuantities(lines), [lines]);
  const scroller = useRef<HTMLDivElement>(null);
  const rows = Math.ceil(shown.length / COLUMNS);
  const virtual = useVirtualizer({
    count: rows,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 3,
  });
  return (
    <PosDialog
      title="Hızlı Ürün Kataloğu (Elle Satış)"
      subtitle={`Ürüne tıklayarak anında sepete ekleyin (${index.products.length} ürün)`}
      onClose={onClose}
      width="max-w-5xl"
      testId="catalog-dialog"
    >
      <div className="flex h-[70vh] flex-col">
        <div className="space-y-2 border-b border-zinc-100 p-4">
          <input
            type="search"
            autoFocus
            value={searchText}
            onChange={(e) => onSearchText(e.target.value)}
            placeholder="Katalog içinde ürün veya kod ara..."
            className="w-full rounded-lg border border-zinc-200 px-3 py-2 text-sm"
          />
          <div className="flex flex-wrap gap-1.5">
            <CategoryButton active={category === ALL_CATEGORIES} onClick={() => onCategory(ALL_CATEGORIES)}>
              Tümü ({index.products.length})
            </CategoryButton>
            {index.categories.map((c) => (
              <CategoryButton key={c} active={category === c} onClick={() => onCategory(c)}>
                {c}
              </CategoryButton>
            ))}
          </div>
        </div>
        <div ref={scroller} className="min-h-0 flex-1 overflow-auto p-4" data-testid="catalog-scroller">
          {shown.length === 0 ? (
            <p className="p-8 text-center text-sm text-zinc-500">Eşleşen ürün bulunamadı.</p>
          ) : (
            <div style={{ height: virtual.getTotalSize(), position: "relative" }}>
              {virtual.getVirtualItems().map((row) => (
                <div
                  key={row.key}
                  className="absolute right-0 left-0 grid grid-cols-4 gap-3"
                  style={{ top: row.start, height: ROW_HEIGHT - 12 }}
                >
                  {shown.slice(row.index * COLUMNS, row.index * COLUMNS + COLUMNS).map((p) => {
                    const n = inCart(quantities, p);
                    return (
                      <button
                        key={p.id}
                        type="button"
                        data-testid="catalog-card"
                        onClick={() => onPick(p)}
                        className="relative flex flex-col items-start gap-1 overflow-hidden rounded-xl border border-zinc-200 p-3 text-left hover:border-[#A66B49] hover:bg-[#A66B49]/5"
                      >
                        {n > 0 && (
                          <span className="absolute top-2 right-2 rounded-full bg-[#A66B49] px-2 text-xs font-bold text-white" data-testid="catalog-in-cart">
                            {n}
                          </span>
                        )}
                        <span className="text-[10px] text-zinc-400 uppercase">{p.category_name || "Genel"}</span>
                        <span className="line-clamp-2 text-sm font-semibold text-zinc-900">{p.name}</span>
                        <span className="font-mono text-xs text-zinc-500">{p.code}</span>
                        <span className="mt-auto flex w-full justify-between text-xs">
                          <span className="text-zinc-500">Stok: {p.total_stock}</span>
                          <span className="font-semibold text-zinc-900">{formatKurus(p.sale_price)}</span>
                        </span>
                      </button>
                    );
                  })}
                </div>
              ))}
            </div>
          )}
        </div>
        <footer className="flex items-center justify-between border-t border-zinc-100 px-4 py-3 text-sm">
          <span className="text-zinc-500">Sepette {lines.length} farklı ürün var</span>
          <button type="button" onClick={onClose} className="rounded-lg bg-zinc-900 px-4 py-2 font-semibold text-white">
            Kapat / Satışa Dön
          </button>
        </footer>
      </div>
    </PosDialog>
  );
}

function CategoryButton({ active, onClick, children }: { active: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className={`rounded-full border px-3 py-1 text-xs font-medium ${active ? "border-[#A66B49] bg-[#A66B49] text-white" : "border-zinc-200 text-zinc-700 hover:bg-zinc-50"}`}
    >
      {children}
    </button>
  );
}
