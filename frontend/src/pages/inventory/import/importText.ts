// Reading a product table: cells, the text normalisation that header and
// total-row tests use, numbers as shops write them, pasted tables.
import { plainFold } from "../../../lib/turkish";

// A cell of a table: a spreadsheet number, or text (empty cells are "").
export type Cell = string | number;
export type Table = Cell[][];

// The product record an import shows, reviews and saves.
export interface ImportRow {
  code: string;
  name: string;
  barcode: string;
  category_name: string;
  unit_code: string;
  vat_rate: number;
  purchase_price_tl: number;
  sale_price_tl: number;
  initial_stock: number;
  min_stock_level: number;
  // The row of the spreadsheet (or line of the pasted table) it was read
  // from, counted from 1; rows of the conversion service have none.
  source_row?: number;
}

// A row that is not saved: where it was read and why.
export interface RefusedRow {
  // "Satır 7", or "3. ürün" for a row of the conversion service.
  where: string;
  name: string;
  reason: string;
}

// "Satır 7" for a spreadsheet row, else the review position's "3. ürün".
export const rowLabel = (row: number | undefined, position: number) => (row !== undefined ? `Satır ${row}` : `${position}. ürün`);


// Lower case by Turkish rules with Turkish letters folded to their plain
// forms ("FİYAT" → "fiyat"), everything but a-z and 0-9 a space, runs of
// spaces one, trimmed.
export function normaliseText(text: string): string {
  return plainFold(text)
    .replace(/[^a-z0-9]+/g, " ")
    .trim();
}

export const cellText = (cell: Cell | null | undefined): string => (cell == null ? "" : String(cell).trim());
export const isEmptyCell = (cell: Cell | null | undefined) => cellText(cell) === "";

// A cell's text as a plain number text: without currency signs, spaces and
// "TL", the later of "," and "." as the decimal sign (a lone comma too);
// strict, a text with two commas and no point is null.
function pointText(text: string, strict: boolean): string | null {
  let t = text.trim().replace(/[₺$€£\s]/g, "").replace(strict ? /tl$/i : /tl/gi, "");
  const comma = t.lastIndexOf(",");
  const point = t.lastIndexOf(".");
  if (comma >= 0 && point >= 0) return comma > point ? t.replace(/\./g, "").replace(",", ".") : t.replace(/,/g, "");
  if (comma >= 0) return strict && t.indexOf(",") !== comma ? null : t.replace(/,/g, ".");
  // "2.000", "1.250.000": points that group thousands, as a cashier writes them.
  if (strict && /^[-+]?\d{1,3}(\.\d{3})+$/.test(t)) t = t.replace(/\./g, "");
  return t;
}

// A number from a cell: a spreadsheet number as it is; a text's leading
// number after pointText. Anything unreadable gives the default.
export function readNumber(cell: Cell | null | undefined, fallback: number): number {
  if (cell == null) return fallback;
  if (typeof cell === "number") return Number.isFinite(cell) ? cell : fallback;
  const n = Number.parseFloat(pointText(cell, false) ?? "");
  return Number.isFinite(n) ? n : fallback;
}

// The strict reading of a cell: undefined for an empty cell, null for a text
// that is not one whole number (the signs and grouping above allowed), never
// a guess from its leading digits.
export function readCellNumber(cell: Cell | null | undefined): number | null | undefined {
  if (cell == null) return undefined;
  if (typeof cell === "number") return Number.isFinite(cell) ? cell : null;
  const t = pointText(cell, true);
  if (t === "") return undefined;
  if (t === null || !/^[-+]?(\d+\.?\d*|\.\d+)$/.test(t)) return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
}

const TOTAL =
  /\b(?:toplam|genel\s*toplam|ara\s*toplam|dip\s*toplam|donem\s*toplami|sayfa\s*toplami|yekun|total|subtotal|grand\s*total|devir\s*toplami|nakli\s*yekun)\b/;

export const matchesTotal = (normalised: string) => TOTAL.test(normalised);

// A name or code that marks a total line.
export function isTotalText(name?: string, code?: string): boolean {
  const n = normaliseText(name ?? "");
  if (n !== "" && (matchesTotal(n) || n === "toplam" || n.startsWith("toplam ") || n.endsWith(" toplami"))) return true;
  const c = normaliseText(code ?? "");
  return c !== "" && matchesTotal(c);
}

// A row that is no product: a total line (by its name, its code or its
// cells), an empty row, or a row whose only filled cell is a spreadsheet number.
export function isTotalRow(row: readonly Cell[], name?: string, code?: string): boolean {
  if (isTotalText(name, code)) return true;
  if (matchesTotal(normaliseText(row.map(cellText).join(" ")))) return true;
  const filled = row.filter((c) => !isEmptyCell(c));
  if (filled.length === 0) return true;
  return filled.length === 1 && typeof filled[0] === "number";
}

// A pasted table: lines at each line break, cells at tabs, else ";", else ",".
export function splitPaste(text: string): string[][] {
  return text
    .trim()
    .split(/\r?\n/)
    .map((line) => {
      const sep = line.includes("\t") ? "\t" : line.includes(";") ? ";" : ",";
      return line.split(sep).map((c) => c.trim());
    });
}
