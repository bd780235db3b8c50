// A model's colour × size matrix as the dialog fills it: the colours and
// sizes typed as lists, the pieces to add in each cell, and the cells sent
// to the core.
import type { MatrixTemplateInfo, MatrixVariantInput } from "../../bridge";
import { parseWhole } from "../../lib/numbers";

// "Siyah, Beyaz ,, Siyah" → Siyah, Beyaz: trimmed, blanks and repeats left out.
export function listText(text: string): string[] {
  const seen = new Set<string>();
  for (const piece of text.split(",")) {
    const t = piece.trim();
    if (t !== "") seen.add(t);
  }
  return [...seen];
}

export const cellKey = (color: string, size: string) => `${color}\u0000${size}`;

// The stock each existing colour and size holds (a variant listed once per
// barcode counts once).
export function existingStock(info: MatrixTemplateInfo): Map<string, number> {
  const byVariant = new Map<string, { key: string; stock: number }>();
  for (const v of info.existing_variants) byVariant.set(v.variant_id, { key: cellKey(v.color, v.size), stock: v.stock_quantity });
  const stock = new Map<string, number>();
  for (const { key, stock: s } of byVariant.values()) stock.set(key, (stock.get(key) ?? 0) + s);
  return stock;
}

export type MatrixCells =
  | { ok: true; cells: MatrixVariantInput[]; pieces: number }
  | { ok: false; message: string };

// Every cell of the grid, in colour then size order: a blank field adds no
// pieces (the variant is still made, with its barcode); a field that is no
// whole number is refused by its colour and size. Pieces are costed at the
// product's purchase price.
export function matrixCells(colors: string[], sizes: string[], typed: ReadonlyMap<string, string>, costKurus: number): MatrixCells {
  if (colors.length === 0 || sizes.length === 0) return { ok: false, message: "En az bir renk ve bir beden yazın." };
  const cells: MatrixVariantInput[] = [];
  let pieces = 0;
  for (const color of colors) {
    for (const size of sizes) {
      const text = (typed.get(cellKey(color, size)) ?? "").trim();
      const quantity = text === "" ? 0 : parseWhole(text);
      if (quantity === null) return { ok: false, message: `${color} / ${size}: adet tam sayı olmalı ("${text}").` };
      cells.push({ color, size, quantity, cost_price_kurus: costKurus });
      pieces += quantity;
    }
  }
  return { ok: true, cells, pieces };
}
