// The touch catalog: the matching products and variants as cards, found by
// the core a page at a time (more on the cashier's ask), in a virtual list
// so only the rows on screen are drawn.
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useMemo, useRef, useState } from "react";
import type { CartLineInput, ProductListRow } from "../../bridge";
import { LoadError } from "../../components/loaded";
import { formatKurus } from "../../lib/money";
import { PosDialog } from "./PosDialog";
import { ALL_CATEGORIES, CATALOG_MOST, CATALOG_PAGE, cartQuantities, inCart, useCategories, useFound } from "./productSearch";

const COLUMNS = 4;
const ROW_HEIGHT = 148;

interface CatalogDialogProps {
  isOpen: boolean;
  lines: CartLineInput[];
  // Changes when the found rows' stock figures are old.
  rev: number;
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

function OpenCatalog({ lines, rev, searchText, onSearchText, category, onCategory, onPick, onClose }: CatalogDialogProps) {
  const [limit, setLimit] = useState(CATALOG_PAGE);
  const found = useFound({ text: searchText, limit, category, active: true, rev });
  const categories = useCategories(true);
  const shown = found.data.rows;
  const answered = found.data.text === searchText.trim() && !found.loading;
  const more = shown.length >= limit && limit < CATALOG_MOST;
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
      subtitle={`Ürüne tıklayarak anında sepete ekleyin (${shown.length}${more ? "+" : ""} ürün)`}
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
            onChange={(e) => {
              setLimit(CATALOG_PAGE);
              onSearchText(e.target.value);
            }}
            placeholder="Katalog içinde ürün veya kod ara..."
            className="w-full rounded-lg border border-zinc-200 px-3 py-2 text-sm"
          />
          <div className="flex flex-wrap gap-1.5">
            <CategoryButton active={category === ALL_CATEGORIES} onClick={() => onCategory(ALL_CATEGORIES)}>
              Tümü
            </CategoryButton>
            {categories.map((c) => (
              <CategoryButton key={c.id} active={category === c.id} onClick={() => onCategory(c.id)}>
                {c.name}
              </CategoryButton>
            ))}
          </div>
        </div>
        <LoadError what="Ürün listesi" error={found.error} onRetry={() => void found.reload()} />
        <div ref={scroller} className="min-h-0 flex-1 overflow-auto p-4" data-testid="catalog-scroller">
          {shown.length === 0 ? (
            <p className="p-8 text-center text-sm text-zinc-500">{answered ? "Eşleşen ürün bulunamadı." : "Aranıyor..."}</p>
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
          <span className="flex items-center gap-3 text-zinc-500">
            Sepette {lines.length} farklı ürün var
            {more && (
              <button
                type="button"
                data-testid="catalog-more"
                onClick={() => setLimit((n) => Math.min(CATALOG_MOST, n + CATALOG_PAGE))}
                className="rounded-lg border border-zinc-300 px-3 py-1.5 font-semibold text-zinc-700 hover:bg-zinc-50"
              >
                Daha Fazla Göster
              </button>
            )}
          </span>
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
