// Finding products in the till's product list. The lower-cased texts are
// made once per list, so a key press costs one pass over the list at most
// (and the search list stops at its limit).
import type { CartLineInput, ProductListRow } from "../../bridge";
import { foldKey, searchKey } from "../../lib/turkish";

export const EMPTY_SEARCH_LIMIT = 25;
export const SEARCH_LIMIT = 35;
export const ALL_CATEGORIES = "ALL";

export interface ProductIndex {
  products: readonly ProductListRow[];
  // name, code, barcode, category and brand, lower-cased, one string each
  // product with a separator no typed text holds.
  searchText: string[];
  // name and code only, for the catalog.
  catalogText: string[];
  // distinct category names in list order.
  categories: string[];
}

const SEP = "\u0000";
const low = (s: string | null | undefined) => foldKey(s ?? "");

export function indexProducts(products: readonly ProductListRow[]): ProductIndex {
  const searchText = new Array<string>(products.length);
  const catalogText = new Array<string>(products.length);
  const seen = new Set<string>();
  const categories: string[] = [];
  for (let i = 0; i < products.length; i++) {
    const p = products[i]!;
    const name = low(p.name);
    const code = low(p.code);
    catalogText[i] = name + SEP + code;
    searchText[i] = name + SEP + code + SEP + low(p.barcode) + SEP + low(p.category_name) + SEP + low(p.brand_name);
    const c = p.category_name;
    if (c && !seen.has(c)) {
      seen.add(c);
      categories.push(c);
    }
  }
  return { products, searchText, catalogText, categories };
}

// The search list: the first 25 products for an empty text, else up to 35
// whose name, code, barcode, category or brand holds the text.
export function searchProducts(index: ProductIndex, text: string): ProductListRow[] {
  const q = searchKey(text);
  if (q === "") return index.products.slice(0, EMPTY_SEARCH_LIMIT);
  const out: ProductListRow[] = [];
  const hay = index.searchText;
  for (let i = 0; i < hay.length && out.length < SEARCH_LIMIT; i++) {
    if (hay[i]!.includes(q)) out.push(index.products[i]!);
  }
  return out;
}

// The catalog: every product of the category (all for ALL) whose name or
// code holds the text, without a limit.
export function catalogProducts(index: ProductIndex, text: string, category: string): ProductListRow[] {
  const q = searchKey(text);
  const all = category === ALL_CATEGORIES;
  if (q === "" && all) return index.products as ProductListRow[];
  const out: ProductListRow[] = [];
  const hay = index.catalogText;
  const products = index.products;
  for (let i = 0; i < hay.length; i++) {
    const p = products[i]!;
    if (!all && p.category_name !== category) continue;
    if (q !== "" && !hay[i]!.includes(q)) continue;
    out.push(p);
  }
  return out;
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
