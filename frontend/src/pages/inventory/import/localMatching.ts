// Local matching: finding the header row of a product table by the column
// kinds its cells name, assigning columns, and making import rows from the
// rows below it.
import { localEan13 } from "../../../lib/barcode";
import { isShopVatRate, shopRateOfPercent, unknownRateText, vatRateText } from "../../../lib/rates";
import { type Cell, cellText, type ImportRow, isEmptyCell, isTotalRow, matchesTotal, normaliseText, readCellNumber, type RefusedRow, rowLabel, type Table } from "./importText";

export type ColumnKind = "barcode" | "code" | "name" | "sale" | "purchase" | "critical" | "stock" | "unit" | "category" | "vat";

// The critical stock a row gets when the file has no column for it.
export const DEFAULT_CRITICAL_STOCK = 5;
const CRITICAL_WORDS = ["kritik", "min stok", "minimum", "asgari", "emniyet stog", "uyari"];

// A space inside a pattern stands for any number of spaces, none included.
const pattern = (words: string[]) => new RegExp(words.map((w) => w.split(" ").join("\\s*")).join("|"));

// The kinds a header cell may name, in the order a header row is scored by.
const HEADER_KINDS: [ColumnKind, RegExp][] = [
  ["barcode", pattern(["barkod", "barcode", "gtin", "ean"])],
  ["code", pattern(["stok kod", "urun kod", "malzeme kod", "kod", "code", "sku", "model", "parca no"])],
  [
    "name",
    pattern(["stok ad", "urun ad", "malin cins", "urun ismi", "stok ismi", "tanimi", "tanim", "malzeme ad", "ticari ad", "aciklama", "malzeme", "ad", "isim", "name", "cinsi", "baslik"]),
  ],
  ["sale", pattern(["satis fiyat", "satis tutari", "fiyat", "fiyati", "satis", "price"])],
  ["purchase", pattern(["alis fiyat", "alis tutari", "maliyet", "alis", "cost", "gelis"])],
  ["critical", pattern(CRITICAL_WORDS)],
  ["stock", pattern(["stok miktar", "mevcut stok", "kalan stok", "miktar", "adet", "qty", "mevcut", "bakiye", "kalan", "stok", "stog"])],
  ["unit", pattern(["birim", "unit", "olcu"])],
  ["category", pattern(["kategori", "category", "grup", "reyon", "marka"])],
  ["vat", pattern(["kdv", "vat", "vergi"])],
];

const NOT_STOCK = pattern(["stok kod", "stok ad", "stok ismi", ...CRITICAL_WORDS]);

// The columns a header cell may be assigned to, in the order they are tried.
const COLUMN_TESTS: [ColumnKind, RegExp][] = [
  ["barcode", pattern(["barkod", "barcode", "gtin", "ean"])],
  ["purchase", pattern(["alis", "maliyet", "cost", "gelis"])],
  ["sale", pattern(["satis", "fiyat", "price", "tutar"])],
  ["critical", pattern(CRITICAL_WORDS)],
  ["stock", pattern(["stok", "stog", "miktar", "adet", "qty", "mevcut", "bakiye", "kalan"])],
  ["code", pattern(["stok kod", "urun kod", "malzeme kod", "kod", "code", "sku", "model"])],
  ["name", pattern(["stok ad", "urun ad", "malin cins", "tanim", "urun ismi", "stok ismi", "aciklama", "malzeme ad", "ticari ad", "ad", "isim", "name", "cinsi"])],
  ["unit", pattern(["birim", "unit"])],
  ["category", pattern(["kategori", "category", "grup", "reyon"])],
  ["vat", pattern(["kdv", "vat"])],
];
const passes = (kind: ColumnKind, re: RegExp, t: string) => re.test(t) && !(kind === "stock" && NOT_STOCK.test(t));

const isFilledRow = (row: readonly Cell[]) => row.some((c) => !isEmptyCell(c));

// How many different column kinds a row's cells name.
export function headerScore(row: readonly Cell[]): number {
  const counted = new Set<ColumnKind>();
  for (const cell of row) {
    const t = normaliseText(cellText(cell));
    if (t === "") continue;
    const kind = HEADER_KINDS.find(([k, re]) => !counted.has(k) && re.test(t));
    if (kind) counted.add(kind[0]);
  }
  return counted.size;
}

// The header among the first 25 rows: the best score, the first on a tie,
// the first row when none scores.
export function headerRowIndex(table: Table): number {
  let best = 0;
  let bestScore = 0;
  const n = Math.min(25, table.length);
  for (let i = 0; i < n; i++) {
    const row = table[i]!;
    if (!isFilledRow(row)) continue;
    const score = headerScore(row);
    if (score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

export type Columns = Partial<Record<ColumnKind, number>>;

export function assignColumns(header: readonly Cell[]): Columns {
  const out: Columns = {};
  header.forEach((cell, i) => {
    const t = normaliseText(cellText(cell));
    if (t === "") return;
    const hit = COLUMN_TESTS.find(([k, re]) => out[k] === undefined && passes(k, re, t));
    if (hit) out[hit[0]] = i;
  });
  return out;
}

// A VAT cell as written: "%10", "10", 10 or the basis points 1000 give 1000;
// an empty cell (or none) the usual 2000. A rate the shop does not have
// ("%18", "8") or no number is no rate: null.
export function vatFromCell(cell: Cell | undefined): number | null {
  const n = readCellNumber(typeof cell === "string" ? cell.replace(/%/g, "") : cell);
  if (n === undefined) return 2000;
  if (n === null) return null;
  if (isShopVatRate(n)) return n;
  return shopRateOfPercent(n);
}

const isPlainNumber = (cell: Cell) => typeof cell === "number" || /^[-+]?\d+(?:[.,]\d+)*$/.test(cellText(cell));
const round2 = (n: number) => Math.round(n * 100) / 100;

// Where a table came from: the spreadsheet row of its first row (1 for a
// pasted table) and the cells that hold a formula ("row,column" of the table).
export interface TableOrigin {
  firstRow?: number;
  formulas?: ReadonlySet<string>;
}

const COLUMN_TITLES: Record<ColumnKind, string> = {
  barcode: "barkod",
  code: "stok kodu",
  name: "ürün adı",
  sale: "satış fiyatı",
  purchase: "alış fiyatı",
  stock: "stok miktarı",
  unit: "birim",
  category: "kategori",
  vat: "KDV oranı",
  critical: "kritik stok",
};

export interface LocalResult {
  rows: ImportRow[];
  refused: RefusedRow[];
}

// The rows below the header: every row is taken as it reads; a row whose
// name, prices, stock or rate cannot be read (or that holds a formula in one
// of the read columns) is not made but refused with its row and the reason.
export function readLocalRows(table: Table, makeBarcode: () => string = localEan13, origin: TableOrigin = {}): LocalResult {
  const firstRow = origin.firstRow ?? 1;
  const formulas = origin.formulas ?? new Set<string>();
  const headerAt = headerRowIndex(table);
  const cols = assignColumns(table[headerAt] ?? []);
  const at = (row: readonly Cell[], kind: ColumnKind): Cell | undefined => {
    const i = cols[kind];
    return i === undefined ? undefined : row[i];
  };
  const outside = (kinds: ColumnKind[]) => {
    const taken = new Set(kinds.map((k) => cols[k]).filter((i): i is number => i !== undefined));
    return (i: number) => !taken.has(i);
  };
  const nameFree = outside(["barcode", "code", "sale", "purchase", "stock", "critical"]);
  const barcodeFree = outside(["sale", "purchase", "stock", "critical"]);
  const rows: ImportRow[] = [];
  const refused: RefusedRow[] = [];
  for (let r = headerAt + 1; r < table.length; r++) {
    const row = table[r]!;
    const sourceRow = firstRow + r;
    if (!isFilledRow(row)) continue;
    const nameCell = cellText(at(row, "name"));
    const codeCell = cellText(at(row, "code"));
    if (isTotalRow(row, nameCell, codeCell)) continue;
    const filled = row.filter((c) => !isEmptyCell(c));
    if (filled.every((c) => matchesTotal(normaliseText(cellText(c))))) continue;

    const reasons: string[] = [];
    const withFormula = (Object.keys(cols) as ColumnKind[]).filter((k) => formulas.has(`${r},${cols[k]}`));
    if (withFormula.length > 0) reasons.push(`${withFormula.map((k) => COLUMN_TITLES[k]).join(", ")} formül içeriyor; değeri okunamadı`);

    let name = nameCell;
    if (name === "" && cols.name === undefined) {
      for (let i = 0; i < row.length; i++) {
        const c = row[i]!;
        const t = cellText(c);
        if (!nameFree(i) || t.length < 2 || isPlainNumber(c) || normaliseText(t).includes("toplam")) continue;
        if (t.length > name.length) name = t;
      }
    }
    if (name === "" && !withFormula.includes("name")) reasons.push("ürün adı yok");

    const amount = (kind: "sale" | "purchase" | "stock" | "critical"): number => {
      if (cols[kind] === undefined) return 0;
      const cell = at(row, kind);
      // A stock may carry its unit after the number ("12 adet").
      const read = readCellNumber(kind === "stock" && typeof cell === "string" ? cell.replace(/(\d)\s*[a-zçğıöşü]+\.?$/i, "$1") : cell);
      if (read === null) {
        if (!withFormula.includes(kind)) reasons.push(`${COLUMN_TITLES[kind]} okunamadı: "${cellText(cell)}"`);
        return 0;
      }
      return read ?? 0;
    };
    const sale = amount("sale");
    let purchase = amount("purchase");
    const stock = Math.max(0, amount("stock"));
    // The file's critical stock when it has the column (an empty cell: none).
    const critical = cols.critical === undefined || isEmptyCell(at(row, "critical")) ? DEFAULT_CRITICAL_STOCK : Math.max(0, amount("critical"));
    const vat = cols.vat === undefined ? 2000 : vatFromCell(at(row, "vat"));
    if (vat === null && !withFormula.includes("vat")) {
      const written = cellText(at(row, "vat"));
      reasons.push(readCellNumber(written.replace(/%/g, "")) == null ? `KDV oranı okunamadı: "${written}"` : unknownRateText(written));
    }

    if (reasons.length > 0) {
      refused.push({ where: rowLabel(sourceRow, 0), name: name || codeCell, reason: reasons.join("; ") });
      continue;
    }

    let barcode = cellText(at(row, "barcode"));
    if (barcode === "" || barcode === "0") {
      barcode = "";
      for (let i = 0; i < row.length; i++) {
        const t = cellText(row[i]).replace(/\s/g, "");
        if (barcodeFree(i) && /^\d{8,14}$/.test(t)) {
          barcode = t;
          break;
        }
      }
    }
    if (barcode === "" || barcode === "0") barcode = makeBarcode();

    const code = codeCell !== "" ? codeCell : barcode.length >= 8 ? barcode : `URN-${1000 + rows.length}`;
    if (purchase === 0 && sale > 0) purchase = round2(sale * 0.7);
    const category = cellText(at(row, "category"));
    const unit = cellText(at(row, "unit")).toUpperCase();
    rows.push({
      code,
      name,
      barcode,
      category_name: category !== "" ? category : "Genel",
      unit_code: unit !== "" ? unit : "ADET",
      vat_rate: vat ?? 2000,
      purchase_price_tl: purchase,
      sale_price_tl: sale,
      initial_stock: stock,
      min_stock_level: critical,
      source_row: sourceRow,
    });
  }
  return { rows, refused };
}

// The rows alone (the refused ones left out).
export const localRows = (table: Table, makeBarcode: () => string = localEan13): ImportRow[] => readLocalRows(table, makeBarcode).rows;

// The conversion service's rows with the shop's rates: a rate of 0 (none
// given) is the usual 2000, one written as a percentage (20) is read as one,
// and a row at a rate the shop does not have (1800) is refused with its
// place in the review, never given a near rate.
export function keepShopRates(rows: readonly ImportRow[]): LocalResult {
  const kept: ImportRow[] = [];
  const refused: RefusedRow[] = [];
  rows.forEach((row, i) => {
    const vat = row.vat_rate === 0 ? 2000 : vatFromCell(row.vat_rate);
    if (vat === null) refused.push({ where: rowLabel(row.source_row, i + 1), name: row.name, reason: unknownRateText(vatRateText(row.vat_rate)) });
    else kept.push({ ...row, vat_rate: vat });
  });
  return { rows: kept, refused };
}
