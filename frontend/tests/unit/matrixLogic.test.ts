import { describe, expect, it } from "vitest";
import { cellKey, existingStock, listText, matrixCells } from "../../src/pages/inventory/matrixLogic";

describe("model matrix", () => {
  it.each([
    ["Siyah, Beyaz", ["Siyah", "Beyaz"]],
    [" Siyah ,, Beyaz , Siyah ", ["Siyah", "Beyaz"]],
    ["", []],
    ["Açık Mavi", ["Açık Mavi"]],
  ])("reads the list %j", (text, list) => {
    expect(listText(text)).toEqual(list);
  });

  it("sends every cell, a blank one with no pieces, Turkish figures read", () => {
    const typed = new Map([
      [cellKey("Siyah", "M"), "1.200"],
      [cellKey("Beyaz", "S"), " 3 "],
    ]);
    expect(matrixCells(["Siyah", "Beyaz"], ["S", "M"], typed, 999)).toEqual({
      ok: true,
      pieces: 1203,
      cells: [
        { color: "Siyah", size: "S", quantity: 0, cost_price_kurus: 999 },
        { color: "Siyah", size: "M", quantity: 1200, cost_price_kurus: 999 },
        { color: "Beyaz", size: "S", quantity: 3, cost_price_kurus: 999 },
        { color: "Beyaz", size: "M", quantity: 0, cost_price_kurus: 999 },
      ],
    });
  });

  it.each([
    [["Siyah"], [], "En az bir renk ve bir beden yazın."],
    [["Siyah"], ["M"], 'Siyah / M: adet tam sayı olmalı ("2,5").'],
  ])("refuses %j × %j", (colors, sizes, message) => {
    expect(matrixCells(colors, sizes, new Map([[cellKey("Siyah", "M"), "2,5"]]), 0)).toEqual({ ok: false, message });
  });

  it("counts a variant listed under two barcodes once", () => {
    const v = { variant_id: "v1", sku: "M-S-M", barcode: "1", color: "Siyah", size: "M", stock_quantity: 4 };
    const info = { template: {} as never, available_colors: [], available_sizes: [], existing_variants: [v, { ...v, barcode: "2" }] };
    expect(existingStock(info).get(cellKey("Siyah", "M"))).toBe(4);
  });
});
