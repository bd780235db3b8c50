// The inventory page's pure parts: the critical rule, the summary cards,
// the selection's header box and the payloads of the product forms.
import type { CreateProductPayload, ProductListRow, UpdateProductPayload } from "../../bridge";
import { editedBarcodes, eanProblem } from "../../lib/barcode";
import { parseLira } from "../../lib/money";
import { decimalText, parseDecimal } from "../../lib/numbers";

export const ALL = "ALL";
export const DEFAULT_UNIT = "unit-adet";

export { VAT_CHOICES, vatChoicesWith, vatRateText as vatText } from "../../lib/rates";

export const unitText = (p: Pick<ProductListRow, "unit_code">) => p.unit_code || "ADET";

// A product is critical when it has a level above zero and its stock is at
// or below it (the dashboard counts by the same rule).
export const isCritical = (p: ProductListRow) => (p.min_stock_level ?? 0) > 0 && p.total_stock <= (p.min_stock_level ?? 0);
// A product sold in colours and sizes: its stock is its variants'.
export const isModel = (p: ProductListRow) => p.product_type === "VARIANT" || p.has_variants === true;

// The cards: the shop's active products, their stock, the critical ones and
// the stock's cost (the core keeps them).
export interface InventorySummary {
  count: number;
  totalStock: number;
  critical: number;
  costKurus: number;
}

// A quantity as the page writes it: Turkish decimal comma, at most three
// decimals, no trailing zeros ("17,5").
export const quantityText = (n: number): string => decimalText(n, 3);

// A search's matches are counted up to this many: past it the list's
// length reads "1000+".
export const SEARCH_COUNT_CAP = 1000;
export const listCountText = (total: number, searching: boolean): string =>
  searching && total > SEARCH_COUNT_CAP ? `${SEARCH_COUNT_CAP}+` : String(total);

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
    min_stock_level: numberField(form.minStock),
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
    // The card as the form read it: one changed since is not written over.
    ...(typeof product.updated_at === "number" ? { expected_updated_at: product.updated_at } : {}),
  };
}
