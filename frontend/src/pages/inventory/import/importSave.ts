// Turning the chosen import rows into product payloads: categories found by
// name (or made once per name), units by code, prices in kuruş.
import type { CategoryRow, CreateProductPayload, UnitRow } from "../../../bridge";
import { liraToKurus } from "../../../lib/money";
import { DEFAULT_UNIT } from "../inventoryLogic";
import type { ImportRow } from "./importText";

// Makes a category by name and answers its id; null when it could not be made.
export type MakeCategory = (name: string) => Promise<string | null>;

export async function importPayloads(
  rows: readonly ImportRow[],
  categories: readonly CategoryRow[],
  units: readonly Pick<UnitRow, "id" | "code">[],
  makeCategory: MakeCategory,
): Promise<CreateProductPayload[]> {
  const byName = new Map<string, string | null>(categories.map((c) => [c.name.toLowerCase(), c.id]));
  const byCode = new Map(units.map((u) => [u.code.toUpperCase(), u.id]));
  const out: CreateProductPayload[] = [];
  for (const row of rows) {
    const categoryName = (row.category_name ?? "").trim();
    let categoryId: string | null = null;
    if (categoryName !== "") {
      const key = categoryName.toLowerCase();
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
      min_stock_level: row.min_stock_level || 5,
      barcodes: [String(row.barcode ?? "").trim()],
      initial_stock: row.initial_stock || 0,
    });
  }
  return out;
}

// The 1-based row numbers that the core's bulk answer refused ("3. satır ...").
export function refusedRowNumbers(errors: readonly string[]): Set<number> {
  const out = new Set<number>();
  for (const e of errors) {
    const m = /^(\d+)\. satır/.exec(e);
    if (m) out.add(Number(m[1]));
  }
  return out;
}
