// Finding products by name for the till: the core searches (simple products
// and textile variants, by name, colour, size, code, barcode, category or
// brand) and answers a few dozen rows; the page never holds the catalog.
import { useCallback } from "react";
import { type CartLineInput, type CategoryRow, commands, isDesktopShell, type ProductListRow } from "../../bridge";
import { useLoaded } from "../../components/loaded";
import { useSettledText } from "../../components/settledText";

export const EMPTY_SEARCH_LIMIT = 25;
export const SEARCH_LIMIT = 35;
// The catalog shows this many cards at first and this many more on each ask.
export const CATALOG_PAGE = 48;
export const CATALOG_MOST = 192;
export const ALL_CATEGORIES = "ALL";

export interface Found {
  rows: ProductListRow[];
  // The text the rows were found for (trimmed).
  text: string;
}

const NOTHING: Found = { rows: [], text: "" };

// The rows for a text, asked again when `rev` changes (after a sale the
// stock figures are old). Outside the desktop program nothing is found.
export function useFound(input: { text: string; limit: number; category?: string; active: boolean; rev: number }) {
  const text = useSettledText(input.text).trim();
  const { limit, category, active, rev } = input;
  const load = useCallback(async (): Promise<Found> => {
    void rev;
    if (!active || !isDesktopShell()) return { rows: [], text };
    const categoryId = category && category !== ALL_CATEGORIES ? category : undefined;
    const rows = await commands.erpListProducts({ search: text, limit, ...(categoryId ? { categoryId } : {}) });
    return { rows, text };
  }, [text, limit, category, active, rev]);
  return useLoaded(load, NOTHING);
}

export function useCategories(active: boolean): CategoryRow[] {
  const load = useCallback(async () => (active && isDesktopShell() ? commands.erpListCategories() : []), [active]);
  return useLoaded(load, [] as CategoryRow[]).data;
}

// Pieces of each product already in the cart, by a line whose sku is the
// product's code or whose variant is the product's id.
export function cartQuantities(lines: readonly CartLineInput[]): {
  bySku: Map<string, number>;
  byVariant: Map<string, number>;
} {
  const bySku = new Map<string, number>();
  const byVariant = new Map<string, number>();
  for (const l of lines) {
    if (!bySku.has(l.sku)) bySku.set(l.sku, l.quantity);
    if (!byVariant.has(l.variant_id)) byVariant.set(l.variant_id, l.quantity);
  }
  return { bySku, byVariant };
}

export function inCart(q: ReturnType<typeof cartQuantities>, p: ProductListRow): number {
  return q.bySku.get(p.code) ?? q.byVariant.get(p.id) ?? 0;
}
