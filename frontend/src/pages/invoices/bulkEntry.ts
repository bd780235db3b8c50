// The bulk entry's rows: empty ones, rows read from text pasted out of a
// spreadsheet, rows matched to catalog products, and the form lines they
// become. Prices here are lira.
import type { CategoryRow, InvoiceType, ProductListRow, UnitRow } from "../../bridge/types";
import { localEan13 } from "../../lib/barcode";
import { turkishLower } from "../../lib/turkish";
import { type FormLine, newLineId, newProductCode } from "./formLogic";

export interface BulkRow {
  id: string;
  barcode: string;
  name: string;
  code: string;
  quantity: number;
  unit_price_tl: number; // purchase price
  tax_rate: number;
  sale_price_tl: number;
  is_existing: boolean;
  existing_product_id: string | null;
  unit_id: string;
  min_stock_level: number;
  category_id?: string;
}

let rowSerial = 0;
const rowId = () => `bulk-${Date.now()}-${(rowSerial++).toString(36)}${Math.random().toString(36).slice(2, 6)}`;

export function emptyBulkRow(): BulkRow {
  return {
    id: rowId(),
    barcode: localEan13(),
    name: "",
    code: newProductCode(),
    quantity: 1,
    unit_price_tl: 0,
    tax_rate: 2000,
    sale_price_tl: 0,
    is_existing: false,
    existing_product_id: null,
    unit_id: "unit-adet",
    min_stock_level: 5,
  };
}

export const emptyBulkRows = (n: number) => Array.from({ length: n }, emptyBulkRow);

const same = (a: string, b: string) => turkishLower(a.trim()) === turkishLower(b.trim());

// A typed barcode: a product whose barcode or code is the text makes the row
// that product's; without one the row is a new product again.
export function withBarcode(row: BulkRow, text: string, products: ProductListRow[]): BulkRow {
  const wanted = text.trim();
  const p =
    wanted === "" ? undefined : products.find((x) => (x.barcode != null && same(x.barcode, wanted)) || same(x.code, wanted));
  if (!p) return { ...row, barcode: text, is_existing: false, existing_product_id: null };
  return {
    ...row,
    barcode: text,
    is_existing: true,
    existing_product_id: p.id,
    name: p.name,
    code: p.code,
    unit_price_tl: (p.purchase_price ?? 0) / 100,
    sale_price_tl: p.sale_price / 100,
    tax_rate: p.vat_rate || 2000,
  };
}

// A typed purchase price also fills a sale price that is still empty.
export function withPurchasePrice(row: BulkRow, price: number): BulkRow {
  return { ...row, unit_price_tl: price, sale_price_tl: row.sale_price_tl > 0 ? row.sale_price_tl : Math.round(price * 1.35) };
}

// ---- pasted text ----

function cellsOf(line: string): string[] {
  const sep = line.includes("\t") ? "\t" : line.includes(";") ? ";" : line.includes(",") ? "," : null;
  return (sep ? line.split(sep) : [line]).map((c) => c.trim());
}

function numberOf(cell: string | undefined, fallback: number): number {
  if (cell === undefined) return fallback;
  const n = Number.parseFloat(cell.replace(/₺/g, "").replace(/\s/g, "").replace(",", "."));
  return Number.isFinite(n) ? n : fallback;
}

const isBarcode = (cell: string | undefined) => cell !== undefined && /^\d{6,14}$/.test(cell);
const present = (cell: string | undefined) => cell !== undefined && cell !== "";

function rateOf(cell: string | undefined): number {
  if (!present(cell)) return 2000;
  const r = numberOf(cell, 20);
  return r <= 1 ? 100 : r <= 10 ? 1000 : 2000;
}

interface PastedLine {
  barcode: string;
  name: string;
  quantity: number;
  purchase: number;
  sale: number;
  rate: number;
}

function readLine(cells: string[]): PastedLine {
  const l: PastedLine = { barcode: "", name: "", quantity: 1, purchase: 0, sale: 0, rate: 2000 };
  const [a, b, c, d, e, f] = cells;
  if (cells.length >= 4 && isBarcode(a)) {
    l.barcode = a!;
    l.name = b!;
    l.quantity = numberOf(c, 1);
    l.purchase = numberOf(d, 0);
    l.sale = present(e) ? numberOf(e, 0) : Math.round(l.purchase * 1.3);
    l.rate = rateOf(f);
  } else if (cells.length >= 4) {
    l.name = a!;
    l.quantity = numberOf(b, 1);
    l.purchase = numberOf(c, 0);
    l.sale = numberOf(d, 0);
  } else if (cells.length === 3 && isBarcode(a)) {
    l.barcode = a!;
    l.name = b!;
    l.quantity = numberOf(c, 1);
  } else if (cells.length === 3) {
    l.name = a!;
    l.quantity = numberOf(b, 1);
    l.purchase = numberOf(c, 0);
  } else if (cells.length === 2) {
    l.name = a!;
    l.quantity = numberOf(b, 1);
  } else {
    l.name = a ?? "";
  }
  return l;
}

// The rows of a pasted text; lines without a name are left out.
export function parsePasted(text: string, products: ProductListRow[]): BulkRow[] {
  const rows: BulkRow[] = [];
  const kept = text.split(/\r?\n/).filter((l) => l.trim() !== "");
  kept.forEach((raw, i) => {
    const n = i + 1;
    const l = readLine(cellsOf(raw));
    if (l.name.trim() === "") return;
    const p = products.find(
      (x) => (l.barcode !== "" && x.barcode != null && x.barcode.trim() === l.barcode.trim()) || same(x.name, l.name),
    );
    rows.push({
      id: rowId(),
      barcode: l.barcode || p?.barcode || localEan13(),
      name: l.name,
      code: p?.code ?? `${newProductCode()}-${n}`,
      quantity: l.quantity > 0 ? l.quantity : 1,
      unit_price_tl: l.purchase > 0 ? l.purchase : p ? (p.purchase_price ?? 0) / 100 : 0,
      tax_rate: l.rate,
      sale_price_tl: l.sale > 0 ? l.sale : p && p.sale_price > 0 ? p.sale_price / 100 : Math.round(l.purchase * 1.35),
      is_existing: p !== undefined,
      existing_product_id: p?.id ?? null,
      unit_id: "unit-adet",
      min_stock_level: 5,
    });
  });
  return rows;
}

// ---- into the invoice ----

export const isValidRow = (r: BulkRow) => r.name.trim() !== "" && r.quantity > 0;

// The price a row puts on the invoice: the sale price on a sales invoice,
// the purchase price on a purchase invoice.
export function invoicePriceOf(r: BulkRow, type: InvoiceType): number {
  if (type !== "SALE") return r.unit_price_tl;
  return r.sale_price_tl > 0 ? r.sale_price_tl : Math.round(r.unit_price_tl * 1.35);
}

export function bulkTotal(rows: BulkRow[], type: InvoiceType): number {
  return rows.filter((r) => r.name.trim() !== "").reduce((s, r) => s + r.quantity * invoicePriceOf(r, type), 0);
}

export function toFormLines(
  rows: BulkRow[],
  type: InvoiceType,
  refs: { categories: CategoryRow[]; units: UnitRow[] },
): FormLine[] {
  return rows.filter(isValidRow).map((r): FormLine => {
    const price = invoicePriceOf(r, type);
    if (r.is_existing && r.existing_product_id) {
      return {
        product_id: r.existing_product_id,
        product_name: r.name,
        quantity: r.quantity,
        unit_price_tl: price,
        tax_rate: r.tax_rate,
        barcode: r.barcode,
        product_code: r.code,
      };
    }
    return {
      product_id: newLineId(),
      product_name: r.name.trim(),
      quantity: r.quantity,
      unit_price_tl: price,
      tax_rate: r.tax_rate,
      is_new: true,
      barcode: r.barcode.trim() || localEan13(),
      product_code: r.code.trim() || newProductCode(),
      category_id: r.category_id || refs.categories[0]?.id || "",
      unit_id: r.unit_id || refs.units[0]?.id || "unit-adet",
      sale_price_tl: r.sale_price_tl > 0 ? r.sale_price_tl : Math.round(r.unit_price_tl * 1.35),
      min_stock_level: r.min_stock_level ?? 5,
      purchase_price_tl: r.unit_price_tl,
    };
  });
}

// A form that still holds only its opening line, untouched, takes the rows
// in its place; any other form gets them appended.
export function mergeLines(current: FormLine[], taken: FormLine[]): FormLine[] {
  const only = current.length === 1 ? current[0]! : null;
  const blank = only !== null && (only.product_name.trim() === "" || only.unit_price_tl === 0 || only.product_id === "");
  return blank ? taken : [...current, ...taken];
}
