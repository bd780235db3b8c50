// The inventory page's pure parts: which rows show, the summary cards, the
// selection's header box and the payloads of the product forms.
import type { CreateProductPayload, ProductListRow, UpdateProductPayload } from "../../bridge";
import { editedBarcodes, eanProblem } from "../../lib/barcode";
import { parseLira } from "../../lib/money";
import { decimalText, parseDecimal } from "../../lib/numbers";
import { foldKey, searchKey } from "../../lib/turkish";

export const ALL = "ALL";
export const DEFAULT_UNIT = "unit-adet";

export { VAT_CHOICES, vatRateText as vatText } from "../../lib/rates";

export const unitText = (p: Pick<ProductListRow, "unit_code">) => p.unit_code || "ADET";

// A product is critical when it has a level above zero and its stock is at
// or below it (the dashboard counts by the same rule).
export const isCritical = (p: ProductListRow) => (p.min_stock_level ?? 0) > 0 && p.total_stock <= (p.min_stock_level ?? 0);
// A product sold in colours and sizes: its stock is its variants'.
export const isModel = (p: ProductListRow) => p.product_type === "VARIANT" || p.has_variants === true;

// The list's search texts, made once per list: each product's name, code and
// barcode lower-cased by Turkish rules, joined by a sign no typed text holds,
// so that holding the key in the joined text is holding it in one of them.
export interface ProductSearchIndex {
  products: readonly ProductListRow[];
  keys: readonly string[];
}

const JOIN = "\u0000";

export function productSearchIndex(products: readonly ProductListRow[]): ProductSearchIndex {
  const keys = new Array<string>(products.length);
  for (let i = 0; i < products.length; i++) {
    const p = products[i]!;
    keys[i] = foldKey(`${p.name}${JOIN}${p.code}${JOIN}${p.barcode ?? ""}`);
  }
  return { products, keys };
}

// The rows a search leaves: the products and their places in the index
// (null: every product, in list order).
export interface FoundProducts {
  products: readonly ProductListRow[];
  rows: readonly number[] | null;
}

// The products of the category (all for ALL) whose name, code or barcode
// holds the typed text. `narrowing`, the answer to an earlier text of the
// same index and category, lets a text that extends it look only at the
// rows that one left.
export function findProducts(
  index: ProductSearchIndex,
  search: string,
  category: string,
  narrowing: { search: string; rows: readonly number[] | null } | null = null,
): FoundProducts {
  const q = searchKey(search);
  const all = category === ALL;
  if (q === "" && all) return { products: index.products, rows: null };
  const candidates = narrowing !== null && searchKey(narrowing.search) !== "" && q.includes(searchKey(narrowing.search)) ? narrowing.rows : null;
  const { products, keys } = index;
  const out: ProductListRow[] = [];
  const rows: number[] = [];
  const take = (i: number) => {
    const p = products[i]!;
    if (!all && p.category_id !== category) return;
    if (q !== "" && !keys[i]!.includes(q)) return;
    out.push(p);
    rows.push(i);
  };
  if (candidates === null) for (let i = 0; i < keys.length; i++) take(i);
  else for (const i of candidates) take(i);
  return { products: out, rows };
}

// The answers a list's searches gave, so that a key press looks only at
// the rows an earlier, shorter text left, and taking a letter back costs
// nothing: the answers of one index and category, the latest last.
export interface SearchMemory {
  index: ProductSearchIndex;
  category: string;
  answers: Map<string, FoundProducts>;
}

const REMEMBERED = 64;

export function searchRemembered(memory: SearchMemory | null, index: ProductSearchIndex, search: string, category: string): { memory: SearchMemory; found: FoundProducts } {
  const m = memory !== null && memory.index === index && memory.category === category ? memory : { index, category, answers: new Map<string, FoundProducts>() };
  const key = searchKey(search);
  const known = m.answers.get(key);
  if (known !== undefined) return { memory: m, found: known };
  let from: { search: string; rows: readonly number[] | null } | null = null;
  for (const [text, answer] of m.answers) {
    if (text !== "" && key.includes(text) && (from === null || text.length > from.search.length)) from = { search: text, rows: answer.rows };
  }
  const found = findProducts(index, key, category, from);
  m.answers.set(key, found);
  if (m.answers.size > REMEMBERED) m.answers.delete(m.answers.keys().next().value!);
  return { memory: m, found };
}

export function visibleProducts(products: readonly ProductListRow[], search: string, category: string): ProductListRow[] {
  return [...findProducts(productSearchIndex(products), search, category).products];
}

export interface InventorySummary {
  count: number;
  totalStock: number;
  critical: number;
  costKurus: number;
}

export function inventorySummary(products: readonly ProductListRow[]): InventorySummary {
  let totalStock = 0;
  let critical = 0;
  let costKurus = 0;
  for (const p of products) {
    totalStock += p.total_stock;
    if (isCritical(p)) critical++;
    costKurus += p.total_stock * (p.purchase_price ?? 0);
  }
  return { count: products.length, totalStock, critical, costKurus: Math.round(costKurus) };
}

// A quantity as the page writes it: Turkish decimal comma, at most three
// decimals, no trailing zeros ("17,5").
export const quantityText = (n: number): string => decimalText(n, 3);

export function countByCategory(products: readonly ProductListRow[]): Map<string, number> {
  const out = new Map<string, number>();
  for (const p of products) if (p.category_id) out.set(p.category_id, (out.get(p.category_id) ?? 0) + 1);
  return out;
}

export type HeaderCheck = "none" | "some" | "all";

export function headerCheck(visible: readonly ProductListRow[], selection: readonly string[]): HeaderCheck {
  if (visible.length === 0 || selection.length === 0) return "none";
  const chosen = new Set(selection);
  const n = visible.filter((p) => chosen.has(p.id)).length;
  return n === 0 ? "none" : n === visible.length ? "all" : "some";
}

// The header box: exactly the visible rows, or nothing when all of them are chosen.
export function toggleVisible(visible: readonly ProductListRow[], selection: readonly string[]): string[] {
  return headerCheck(visible, selection) === "all" ? [] : visible.map((p) => p.id);
}

export function toggleOne(selection: readonly string[], id: string): string[] {
  return selection.includes(id) ? selection.filter((s) => s !== id) : [...selection, id];
}

// The fields of the new and edit forms; prices are lira as typed.
export interface ProductForm {
  productType: "SIMPLE" | "VARIANT";
  code: string;
  name: string;
  barcode: string;
  categoryId: string;
  unitId: string;
  purchaseLira: string;
  saleLira: string;
  vatRate: number;
  minStock: string;
}

// An empty field is 0; formProblem has refused what cannot be read.
const liraField = (text: string) => (text.trim() === "" ? 0 : (parseLira(text) ?? 0));
const numberField = (text: string) => (text.trim() === "" ? 0 : (parseDecimal(text) ?? 0));

// What the form holds that cannot be read as typed, or null: prices as
// "1.234,56", "1234,56" or "1234.56", never below zero; the threshold likewise.
// storedBarcode: the barcode an edited product shows, which is not checked
// again while it is left as it is.
export function formProblem(form: ProductForm, storedBarcode: string | null = null): string | null {
  const barcode = storedBarcode !== null && form.barcode.trim() === storedBarcode.trim() ? null : eanProblem(form.barcode);
  if (barcode !== null) return barcode;
  const prices: [string, string][] = [
    ["Alış fiyatı", form.purchaseLira],
    ["Satış fiyatı", form.saleLira],
  ];
  for (const [label, text] of prices) {
    if (text.trim() === "") continue;
    const kurus = parseLira(text);
    if (kurus === null) return `${label} okunamadı: "${text.trim()}" (örnek: 1.234,56 veya 1234,56)`;
    if (kurus < 0) return `${label} sıfırdan küçük olamaz.`;
  }
  if (form.minStock.trim() !== "") {
    const n = parseDecimal(form.minStock);
    if (n === null) return `Kritik stok eşiği okunamadı: "${form.minStock.trim()}"`;
    if (n < 0) return "Kritik stok eşiği sıfırdan küçük olamaz.";
  }
  return null;
}

export function createPayload(form: ProductForm, barcodeWhenEmpty: () => string): CreateProductPayload {
  const barcode = form.barcode.trim();
  return {
    product_type: form.productType,
    code: form.code.trim(),
    name: form.name.trim(),
    category_id: form.categoryId || null,
    brand_id: null,
    unit_id: form.unitId || DEFAULT_UNIT,
    vat_rate: form.vatRate,
    purchase_price: liraField(form.purchaseLira),
    sale_price: liraField(form.saleLira),
    min_stock_level: 5,
    barcodes: [barcode === "" ? barcodeWhenEmpty() : barcode],
    initial_stock: 0,
  };
}

export function updatePayload(
  product: ProductListRow,
  form: ProductForm,
  storedBarcodes: readonly string[],
): UpdateProductPayload {
  return {
    id: product.id,
    product_type: form.productType,
    code: form.code.trim(),
    name: form.name.trim(),
    category_id: form.categoryId || null,
    brand_id: null,
    unit_id: form.unitId || DEFAULT_UNIT,
    vat_rate: form.vatRate,
    purchase_price: liraField(form.purchaseLira),
    sale_price: liraField(form.saleLira),
    min_stock_level: numberField(form.minStock),
    barcodes: editedBarcodes(storedBarcodes, product.barcode ?? "", form.barcode),
  };
}
