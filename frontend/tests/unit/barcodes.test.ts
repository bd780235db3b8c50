import { describe, expect, it } from "vitest";
import { barcodeDrawing, code128Modules, code128Symbols, ean13Digits, ean13Modules, eanProblem } from "../../src/lib/barcode";

// Module patterns of known codes as another barcode encoder writes them,
// one hex digit per four modules.
const bits = (hex: string, n: number) =>
  [...hex.replace(/\s/g, "")].map((h) => parseInt(h, 16).toString(2).padStart(4, "0")).join("").slice(0, n);

describe("EAN-13", () => {
  it.each<[string, string | null]>([
    ["590123412345", "5901234123457"],
    ["5901234123457", "5901234123457"],
    // A wrong check digit is drawn as the stored text, never corrected.
    ["5901234123450", null],
    ["8690000000000", null],
    ["12345678901", null],
    ["59012341234a", null],
    ["59012341234567", null],
  ])("%s is drawn as %s", (value, digits) => {
    expect(ean13Digits(value)).toBe(digits);
  });

  it.each([
    ["5901234123457", "A2 D3 B3 26 F4 EA B3 6C 85 72 74 4A"],
    ["8690000000005", "AB CB 8D 4E 9C 6A B9 72 E5 CB 94 EA"],
  ])("encodes %s with its guards and L/G/R sets", (digits, hex) => {
    const modules = ean13Modules(digits);
    expect(modules).toHaveLength(95);
    expect(modules).toBe(bits(hex, 95));
  });
});

describe("Code 128 B", () => {
  it.each([
    ["Pelvaro-42", "D2 1D DA C8 65 0F 49 2C 24 F4 7A 9B 99 3B 39 67 2C 75 8", 145],
    ["ABC abc", "D2 14 62 2C 44 6D 99 2C 24 34 2C EC 58 EB", 112],
  ])("encodes %s", (text, hex, n) => {
    const modules = code128Modules(text);
    expect(modules).toHaveLength(n);
    expect(modules).toBe(bits(hex, n));
  });

  it("starts with B, weighs the checksum by position, clamps characters and stops", () => {
    expect(code128Symbols("AB")).toEqual([104, 33, 34, (104 + 33 + 2 * 34) % 103, 106]);
    expect(code128Symbols("\u0001ü")).toEqual([104, 0, 102, (104 + 0 + 2 * 102) % 103, 106]);
  });
});

describe("the label's drawing", () => {
  it("draws nothing but the empty box for a blank value", () => {
    expect(barcodeDrawing("   ", 220, 56)).toEqual({ kind: "empty" });
  });

  it("places modules after eight quiet ones, black ones 0.1 wider, bars 16 shorter", () => {
    const d = barcodeDrawing(" 869000000000 ", 222, 56);
    if (d.kind === "empty") throw new Error("drawn empty");
    expect(d.kind).toBe("EAN13");
    expect(d.text).toBe("8690000000005");
    const unit = 222 / (95 + 16);
    expect(d.bars[0]).toEqual({ x: 8 * unit, width: unit + 0.1 });
    expect(d.bars).toHaveLength([...d.modules].filter((m) => m === "1").length);
    expect(d.barHeight).toBe(40);
    expect(barcodeDrawing("URN-1001", 220, 56).kind).toBe("CODE128");
    expect(barcodeDrawing("URN-1001", 220, 56, false)).toMatchObject({ barHeight: 56 });
  });
});

describe("a barcode typed into a product", () => {
  it.each<[string, string | null]>([
    ["8691234567891", "Barkod 8691234567891 geçersiz: EAN-13 kontrol hanesi 0 olmalı (8691234567890). Barkodu yeniden okutun veya düzeltin."],
    [" 8691234567890 ", null],
    ["96385074", null],
    ["96385073", "Barkod 96385073 geçersiz: EAN-8 kontrol hanesi 4 olmalı (96385074). Barkodu yeniden okutun veya düzeltin."],
    ["869123456789", null],
    ["URN-1001", null],
    ["4002", null],
    ["", null],
  ])("%s: %s", (code, problem) => {
    expect(eanProblem(code)).toBe(problem);
  });

  it("a stored code with a wrong check digit is drawn as itself", () => {
    const d = barcodeDrawing("8691234567891", 220, 56);
    expect(d).toMatchObject({ kind: "CODE128", text: "8691234567891" });
  });
});
