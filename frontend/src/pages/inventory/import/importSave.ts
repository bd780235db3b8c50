// Turning the chosen import rows into product payloads: categories found by
// name (or made once per name), units by code, prices in kuruş.
import type { BulkCreateResult, CategoryRow, CreateProductPayload, UnitRow } from "../../../bridge";
import { liraToKurus } from "../../../lib/money";
import { foldKey } from "../../../lib/turkish";
import { DEFAULT_UNIT } from "../inventoryLogic";
import { type ImportRow, type RefusedRow, rowLabel } from "./importText";
import { DEFAULT_CRITICAL_STOCK } from "./localMatching";

// Makes a category by name and answers its id; null when it could not be made.
export type MakeCategory = (name: string) => Promise<string | null>;

export async function importPayloads(
  rows: readonly ImportRow[],
  categories: readonly CategoryRow[],
  units: readonly Pick<UnitRow, "id" | "code">[],
  makeCategory: MakeCategory,
): Promise<CreateProductPayload[]> {
  const byName = new Map<string, string | null>(categories.map((c) => [foldKey(c.name), c.id]));
  const byCode = new Map(units.map((u) => [u.code.toUpperCase(), u.id]));
  const out: CreateProductPayload[] = [];
  for (const row of rows) {
    const categoryName = (row.category_name ?? "").trim();
    let categoryId: string | null = null;
    if (categoryName !== "") {
      const key = foldKey(categoryName);
      if (byName.has(key)) {
        categoryId = byName.get(key) ?? null;
      } else {
        categoryId = await makeCategory(categoryName);
        // A name that could not be made is not tried again for later rows.
        byName.set(key, categoryId);
      }
    }
    out.push({
      product_type: "SIMPLE",
      code: String(row.code ?? "").trim(),
      name: String(row.name ?? "").trim(),
      category_id: categoryId,
      brand_id: null,
      unit_id: byCode.get(String(row.unit_code ?? "").toUpperCase()) ?? DEFAULT_UNIT,
      vat_rate: row.vat_rate || 2000,
      purchase_price: liraToKurus(row.purchase_price_tl),
      sale_price: liraToKurus(row.sale_price_tl),
      // The file's own figure, 0 included.
      min_stock_level: Number.isFinite(row.min_stock_level) && row.min_stock_level >= 0 ? row.min_stock_level : DEFAULT_CRITICAL_STOCK,
      barcodes: [String(row.barcode ?? "").trim()],
      initial_stock: row.initial_stock || 0,
    });
  }
  return out;
}

// A row the save looks at: the import row and its place in the review (from 1).
export interface PlacedRow {
  row: ImportRow;
  position: number;
}

// A saved row with the id the core gave it.
export interface SavedRow {
  placed: PlacedRow;
  id: string;
}

// Which rows may go to the core: a barcode another product holds, or that an
// earlier row of the same save carries, refuses its row (the core would drop
// the barcode without a word). taken answers whether the core knows a barcode.
// The core is asked a few barcodes at a time (never every reader at once).
const BARCODE_ASKS_AT_ONCE = 2;

export async function refuseTakenBarcodes(
  rows: readonly PlacedRow[],
  taken: (barcode: string) => Promise<boolean>,
): Promise<{ kept: PlacedRow[]; refused: RefusedRow[] }> {
  const kept: PlacedRow[] = [];
  const refused: RefusedRow[] = [];
  const seen = new Map<string, PlacedRow>();
  // Every distinct barcode asked once, a few at a time, in order.
  const distinct = [...new Set(rows.map((p) => String(p.row.barcode ?? "").trim()).filter((b) => b !== ""))];
  const held = new Set<string>();
  let next = 0;
  const ask = async () => {
    while (next < distinct.length) {
      const barcode = distinct[next++]!;
      if (await taken(barcode)) held.add(barcode);
    }
  };
  await Promise.all(Array.from({ length: Math.min(BARCODE_ASKS_AT_ONCE, distinct.length) }, ask));
  for (const placed of rows) {
    const barcode = String(placed.row.barcode ?? "").trim();
    const earlier = barcode === "" ? undefined : seen.get(barcode);
    if (earlier) {
      refused.push({ where: rowLabel(placed.row.source_row, placed.position), name: placed.row.name, reason: `barkod ${barcode} ${rowLabel(earlier.row.source_row, earlier.position)} ile aynı` });
      continue;
    }
    if (barcode !== "" && held.has(barcode)) {
      refused.push({ where: rowLabel(placed.row.source_row, placed.position), name: placed.row.name, reason: `barkod ${barcode} başka bir üründe kayıtlı` });
      continue;
    }
    if (barcode !== "") seen.set(barcode, placed);
    kept.push(placed);
  }
  return { kept, refused };
}

// The core's answer laid over the rows sent: its refused rows (as data: the
// place among the rows sent, from 1, and the reason) with their own row
// numbers, and the saved rows with the ids the core gave them, in order.
export function readBulkAnswer(sent: readonly PlacedRow[], answer: Pick<BulkCreateResult, "created_ids" | "refused">): { saved: SavedRow[]; refused: RefusedRow[] } {
  const refusedAt = new Map<number, string>();
  const loose: string[] = [];
  for (const r of answer.refused ?? []) {
    if (Number.isInteger(r.row) && r.row >= 1 && r.row <= sent.length && !refusedAt.has(r.row)) refusedAt.set(r.row, r.text);
    else loose.push(r.text);
  }
  const createdIds = answer.created_ids ?? [];
  const saved: SavedRow[] = [];
  const refused: RefusedRow[] = [];
  let next = 0;
  sent.forEach((placed, i) => {
    const reason = refusedAt.get(i + 1);
    if (reason !== undefined) refused.push({ where: rowLabel(placed.row.source_row, placed.position), name: placed.row.name, reason });
    else if (next < createdIds.length) saved.push({ placed, id: createdIds[next++]! });
  });
  for (const e of loose) refused.push({ where: "", name: "", reason: e });
  return { saved, refused };
}

// The saved rows whose stored code is not the one sent (a code another
// product holds is saved under a changed one), told in the dialog's words;
// codes maps a product's id to its stored code.
export function changedCodes(saved: readonly SavedRow[], codes: ReadonlyMap<string, string>): string[] {
  const out: string[] = [];
  for (const { placed, id } of saved) {
    const sent = String(placed.row.code ?? "").trim();
    const kept = codes.get(id);
    if (kept !== undefined && kept !== sent) {
      out.push(`${rowLabel(placed.row.source_row, placed.position)} (${placed.row.name}): stok kodu "${sent}" kullanımda olduğundan "${kept}" olarak kaydedildi`);
    }
  }
  return out;
}

// A row of the review with the key it is drawn by.
export interface KeyedRow {
  key: number;
  row: ImportRow;
}

export interface ImportMessage {
  type: "info" | "success" | "error";
  text: string;
}

// What a save leaves in the dialog: the rows still listed (the refused ones
// with their reasons; a save with nothing saved keeps every row) and their
// selection, the rows not saved, the message, and whether the dialog closes
// once the stored codes are read (all saved, nothing to tell).
export function saveOutcome({
  rows,
  chosen,
  saved,
  notSaved,
  problems,
}: {
  rows: readonly KeyedRow[];
  chosen: readonly KeyedRow[];
  saved: readonly SavedRow[];
  notSaved: RefusedRow[];
  problems: readonly string[];
}): { left: KeyedRow[]; selected: Set<number>; notSaved: RefusedRow[]; message: ImportMessage; closeWhenRead: boolean } {
  const savedKeys = new Set(saved.map((s) => rows[s.placed.position - 1]?.key));
  const left = saved.length > 0 ? chosen.filter((r) => !savedKeys.has(r.key)) : [...rows];
  const selected = new Set((saved.length > 0 ? left : chosen).map((r) => r.key));
  let message: ImportMessage;
  if (saved.length > 0) {
    const unsaved = notSaved.length > 0 ? ` ${notSaved.length} satır kaydedilmedi.` : "";
    const told = problems.map((f) => ` ${f}`).join("");
    message = { type: problems.length > 0 ? "error" : "success", text: `${saved.length} ürün kaydedildi.${unsaved}${told}` };
  } else {
    const reasons = notSaved.map((r) => `${r.where ? `${r.where}: ` : ""}${r.reason}`);
    message = { type: "error", text: `Kayıt yapılamadı: ${[...reasons, ...problems].join(", ")}` };
  }
  return { left, selected, notSaved, message, closeWhenRead: saved.length > 0 && notSaved.length === 0 && problems.length === 0 };
}
