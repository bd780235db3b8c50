// The bulk entry's rows: empty ones, rows read from text pasted out of a
// spreadsheet, rows matched to catalog products, and the form lines they
// become. Prices here are whole kuruş.
import type { CategoryRow, InvoiceType, ProductListRow, UnitRow } from "../../bridge/types";
import { localEan13 } from "../../lib/barcode";
import { newProductCode } from "../../lib/ids";
import { parseLira } from "../../lib/money";
import { parseDecimal } from "../../lib/numbers";
import { shopRateOfPercent, unknownRateText } from "../../lib/rates";
import { foldKey } from "../../lib/turkish";
import { type FormLine, markedUp, newLineId } from "./formLogic";

export interface BulkRow {
  id: string;
  barcode: string;
  name: string;
  code: string;
  quantity: number;
  purchase_price: number;
  tax_rate: number;
  sale_price: number;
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
    purchase_price: 0,
    tax_rate: 2000,
    sale_price: 0,
    is_existing: false,
    existing_product_id: null,
    unit_id: "unit-adet",
    min_stock_level: 5,
  };
}

export const emptyBulkRows = (n: number) => Array.from({ length: n }, emptyBulkRow);

const same = (a: string, b: string) => foldKey(a.trim()) === foldKey(b.trim());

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
    purchase_price: p.purchase_price ?? 0,
    sale_price: p.sale_price,
    tax_rate: p.vat_rate || 2000,
  };
}

// A typed purchase price also fills a sale price that is still empty.
export function withPurchasePrice(row: BulkRow, price: number): BulkRow {
  return { ...row, purchase_price: price, sale_price: row.sale_price > 0 ? row.sale_price : markedUp(price, 135) };
}

// ---- pasted text ----

function cellsOf(line: string): string[] {
  const sep = line.includes("\t") ? "\t" : line.includes(";") ? ";" : line.includes(",") ? "," : null;
  return (sep ? line.split(sep) : [line]).map((c) => c.trim());
}

const present = (cell: string | undefined) => cell !== undefined && cell !== "";
const isBarcode = (cell: string | undefined) => cell !== undefined && /^\d{6,14}$/.test(cell);

type Column = "quantity" | "purchase" | "sale" | "rate";
const COLUMN_TITLES: Record<Column, string> = { quantity: "Miktar", purchase: "Alış Fiyatı", sale: "Satış Fiyatı", rate: "KDV" };

// A pasted line's cells by meaning, as texts.
interface PastedCells {
  barcode: string;
  name: string;
  quantity?: string;
  purchase?: string;
  sale?: string;
  rate?: string;
}

function cellsByMeaning(cells: string[]): PastedCells {
  const [a, b, c, d, e, f] = cells;
  if (cells.length >= 4 && isBarcode(a)) return { barcode: a!, name: b!, quantity: c, purchase: d, sale: e, rate: f };
  if (cells.length >= 4) return { barcode: "", name: a!, quantity: b, purchase: c, sale: d, rate: e };
  if (cells.length === 3 && isBarcode(a)) return { barcode: a!, name: b!, quantity: c };
  if (cells.length === 3) return { barcode: "", name: a!, quantity: b, purchase: c };
  if (cells.length === 2) return { barcode: "", name: a!, quantity: b };
  return { barcode: "", name: a ?? "" };
}


export interface PastedRows {
  rows: BulkRow[];
  // One text per cell that could not be read: "2. satır, Alış Fiyatı: "abc" okunamadı".
  problems: string[];
}

// The rows of a pasted text; lines without a name are left out. Quantities
// and prices read as typed ("1.250,50", "1250,50", "1250.50"); a cell that
// cannot be read is named in problems with its line and column, never taken
// as 0.
// The first product (in list order) of a barcode and of a name, indexed once
// so that a paste of many lines does not search the catalog for each.
function catalogIndex(products: readonly ProductListRow[]) {
  const byBarcode = new Map<string, number>();
  const byName = new Map<string, number>();
  products.forEach((x, i) => {
    const barcode = x.barcode?.trim() ?? "";
    if (barcode !== "" && !byBarcode.has(barcode)) byBarcode.set(barcode, i);
    const name = foldKey(x.name.trim());
    if (!byName.has(name)) byName.set(name, i);
  });
  return (barcode: string, name: string): ProductListRow | undefined => {
    const a = barcode.trim() === "" ? undefined : byBarcode.get(barcode.trim());
    const b = byName.get(foldKey(name.trim()));
    const at = a === undefined ? b : b === undefined ? a : Math.min(a, b);
    return at === undefined ? undefined : products[at];
  };
}

export function parsePasted(text: string, products: ProductListRow[]): PastedRows {
  const rows: BulkRow[] = [];
  const problems: string[] = [];
  const known = catalogIndex(products);
  const kept = text.split(/\r?\n/).filter((l) => l.trim() !== "");
  kept.forEach((raw, i) => {
    const n = i + 1;
    const l = cellsByMeaning(cellsOf(raw));
    if (l.name.trim() === "") return;
    const read = (column: Column, reader: (t: string) => number | null): number | undefined => {
      const cell = l[column];
      if (!present(cell)) return undefined;
      const v = reader(column === "rate" ? cell!.replace(/%/g, "") : cell!);
      if (v === null || v < 0) {
        problems.push(`${n}. satır, ${COLUMN_TITLES[column]}: "${cell}" okunamadı`);
        return undefined;
      }
      return v;
    };
    const quantity = read("quantity", parseDecimal);
    const purchase = read("purchase", parseLira) ?? 0;
    const saleRead = read("sale", parseLira);
    // A rate is one of the shop's ("%20", "10"); any other is refused with
    // the rates there are, never taken as a near one.
    const ratePercent = read("rate", parseDecimal);
    const rate = ratePercent === undefined ? undefined : shopRateOfPercent(ratePercent);
    if (rate === null) problems.push(`${n}. satır: ${unknownRateText(l.rate!)}`);
    const p = known(l.barcode, l.name);
    // Five or more cells with a barcode and no sale price: 130 % of the purchase.
    const sale = saleRead !== undefined ? saleRead : l.barcode !== "" && l.purchase !== undefined ? markedUp(purchase, 130) : 0;
    rows.push({
      id: rowId(),
      barcode: l.barcode || p?.barcode || localEan13(),
      name: l.name,
      code: p?.code ?? `${newProductCode()}-${n}`,
      quantity: quantity !== undefined && quantity > 0 ? quantity : 1,
      purchase_price: purchase > 0 ? purchase : p ? (p.purchase_price ?? 0) : 0,
      // Without a rate of its own a known product keeps its rate.
      tax_rate: rate ?? (p && p.vat_rate > 0 ? p.vat_rate : 2000),
      sale_price: sale > 0 ? sale : p && p.sale_price > 0 ? p.sale_price : markedUp(purchase, 135),
      is_existing: p !== undefined,
      existing_product_id: p?.id ?? null,
      unit_id: "unit-adet",
      min_stock_level: 5,
    });
  });
  return { rows, problems };
}

// ---- into the invoice ----

export const isValidRow = (r: BulkRow) => r.name.trim() !== "" && r.quantity > 0;

// The price a row puts on the invoice: the sale price on a sales invoice,
// the purchase price on a purchase invoice.
export function invoicePriceOf(r: BulkRow, type: InvoiceType): number {
  if (type !== "SALE") return r.purchase_price;
  return r.sale_price > 0 ? r.sale_price : markedUp(r.purchase_price, 135);
}

// A row's amount on the invoice, to the kuruş.
export const rowAmount = (r: BulkRow, type: InvoiceType) => Math.round(r.quantity * invoicePriceOf(r, type));

export function bulkTotal(rows: BulkRow[], type: InvoiceType): number {
  return rows.filter((r) => r.name.trim() !== "").reduce((s, r) => s + rowAmount(r, type), 0);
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
        unit_price: price,
        tax_rate: r.tax_rate,
        barcode: r.barcode,
        product_code: r.code,
      };
    }
    return {
      product_id: newLineId(),
      product_name: r.name.trim(),
      quantity: r.quantity,
      unit_price: price,
      tax_rate: r.tax_rate,
      is_new: true,
      barcode: r.barcode.trim() || localEan13(),
      product_code: r.code.trim() || newProductCode(),
      category_id: r.category_id || refs.categories[0]?.id || "",
      unit_id: r.unit_id || refs.units[0]?.id || "unit-adet",
      sale_price: r.sale_price > 0 ? r.sale_price : markedUp(r.purchase_price, 135),
      min_stock_level: r.min_stock_level ?? 5,
      purchase_price: r.purchase_price,
    };
  });
}

const sameLine = (a: FormLine, b: FormLine) =>
  a.product_id === b.product_id && a.product_name === b.product_name && a.quantity === b.quantity && a.unit_price === b.unit_price && a.tax_rate === b.tax_rate;

// A form that holds only one line, blank or still the opening line as the
// form made it (`opening`), takes the rows in its place: a pasted block adds
// only its own lines. Any other form gets them appended.
export function mergeLines(current: FormLine[], taken: FormLine[], opening?: FormLine): FormLine[] {
  const only = current.length === 1 ? current[0]! : null;
  const blank = only !== null && (only.product_name.trim() === "" || only.unit_price === 0 || only.product_id === "");
  const untouched = only !== null && opening !== undefined && sameLine(only, opening);
  return blank || untouched ? taken : [...current, ...taken];
}
