// The inventory page's pure parts: which rows show, the summary cards, the
// selection's header box and the payloads of the product forms.
import type { CreateProductPayload, ProductListRow, UpdateProductPayload } from "../../bridge";
import { editedBarcodes } from "../../lib/barcode";
import { liraToKurus } from "../../lib/money";
import { holdsKey, searchKey } from "../../lib/turkish";

export const ALL = "ALL";
export const DEFAULT_UNIT = "unit-adet";

export const VAT_CHOICES = [
  { value: 100, label: "%1" },
  { value: 1000, label: "%10" },
  { value: 2000, label: "%20" },
] as const;

// "%20" for 2000 basis points.
export const vatText = (basisPoints: number) => `%${basisPoints / 100}`;

export const unitText = (p: Pick<ProductListRow, "unit_code">) => p.unit_code || "ADET";

export const isCritical = (p: ProductListRow) => p.total_stock <= (p.min_stock_level ?? 0);

export function visibleProducts(products: readonly ProductListRow[], search: string, category: string): ProductListRow[] {
  const q = searchKey(search);
  return products.filter((p) => (category === ALL || p.category_id === category) && holdsKey(q, p.name, p.code, p.barcode));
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

// A quantity as the page writes it: at most three decimals, no trailing zeros.
export function quantityText(n: number): string {
  if (!Number.isFinite(n)) return "0";
  return String(Math.round(n * 1000) / 1000);
}

export function countByCategory(products: readonly ProductListRow[]): Map<string, number> {
  const out = new Map<string, number>();
  for (const p of products) if (p.category_id) out.set(p.category_id, (out.get(p.category_id) ?? 0) + 1);
  return out;
}

export type HeaderCheck = "none" | "some" | "all";

export function headerCheck(visible: readonly ProductListRow[], selection: readonly string[]): HeaderCheck {
  if (visible.length === 0) return "none";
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

const liraField = (text: string) => liraToKurus(Number(text.trim() === "" ? "0" : text));
const numberField = (text: string) => {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
};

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

// A number typed as lira for a form field, from kuruş: 29990 → "299.9".
export const kurusToLiraField = (kurus: number | undefined) => String((kurus ?? 0) / 100);
