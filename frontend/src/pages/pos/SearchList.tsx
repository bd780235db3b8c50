// The list under the search field: up to 35 matches found by the core,
// picked with the arrows and Enter or with the mouse. "Not found" is said
// only once the core has answered for the text as typed.
import type { ProductListRow } from "../../bridge";
import { formatKurus } from "../../lib/money";

export function SearchList({
  results,
  foundFor,
  searchText,
  highlighted,
  onHighlight,
  onPick,
}: {
  results: ProductListRow[];
  // The text the rows were found for.
  foundFor: string;
  searchText: string;
  highlighted: number;
  onHighlight: (index: number) => void;
  onPick: (product: ProductListRow) => void;
}) {
  return (
    <div
      className="absolute top-full right-0 left-0 z-[300] mt-1 max-h-[60vh] overflow-auto rounded-xl border border-zinc-200 bg-white shadow-xl"
      data-testid="search-list"
      data-found-for={foundFor}
    >
      <div className="sticky top-0 flex justify-between border-b border-zinc-100 bg-zinc-50 px-3 py-1.5 text-xs text-zinc-500">
        <span data-testid="search-count">{results.length} ürün listelendi</span>
        <span>↑↓ Ok tuşları ile seç, Enter ile sepete ekle</span>
      </div>
      {results.length === 0 && foundFor !== searchText.trim() ? (
        <div className="p-6 text-center text-sm text-zinc-500" data-testid="search-waiting">
          Aranıyor...
        </div>
      ) : results.length === 0 ? (
        <div className="p-6 text-center text-sm text-zinc-500">
          <p className="font-medium text-zinc-700">"{searchText}" ile eşleşen ürün bulunamadı.</p>
          <p>Farklı bir arama terimi deneyin.</p>
        </div>
      ) : (
        <ul>
          {results.map((p, i) => (
            <li
              key={p.id}
              data-testid="search-entry"
              data-highlighted={i === highlighted ? "true" : "false"}
              onMouseEnter={() => onHighlight(i)}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => onPick(p)}
              className={`flex cursor-pointer items-center justify-between gap-3 px-3 py-2 text-sm ${i === highlighted ? "bg-[#A66B49]/10" : ""}`}
            >
              <div className="min-w-0">
                <div className="truncate font-medium text-zinc-900">
                  {p.name} {p.brand_name && <span className="text-xs text-zinc-400">{p.brand_name}</span>}
                </div>
                <div className="truncate text-xs text-zinc-500">
                  Kod: {p.code}
                  {p.category_name && ` • ${p.category_name}`}
                  {p.barcode && ` • ${p.barcode}`}
                </div>
              </div>
              <div className="flex shrink-0 items-center gap-2">
                <span className={`rounded-full px-2 py-0.5 text-xs ${p.total_stock > 0 ? "bg-emerald-50 text-emerald-700" : "bg-red-50 text-red-600"}`}>
                  {p.total_stock > 0 ? `${p.total_stock} Stok` : "Tükendi"}
                </span>
                <span className="font-semibold">{formatKurus(p.sale_price)}</span>
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
