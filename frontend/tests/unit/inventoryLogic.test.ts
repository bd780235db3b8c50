import { describe, expect, it } from "vitest";
import type { ProductListRow } from "../../src/bridge";
import { editedBarcodes } from "../../src/lib/barcode";
import {
  createPayload,
  formProblem,
  headerCheck,
  isCritical,
  listCountText,
  type ProductForm,
  toggleVisible,
  updatePayload,
  vatChoicesWith,
  vatText,
} from "../../src/pages/inventory/inventoryLogic";

const row = (over: Partial<ProductListRow>): ProductListRow => ({
  id: "p",
  code: "URN-1001",
  name: "Ürün",
  vat_rate: 2000,
  sale_price: 1000,
  purchase_price: 500,
  total_stock: 1,
  min_stock_level: 0,
  ...over,
});

const form = (over: Partial<ProductForm> = {}): ProductForm => ({
  productType: "SIMPLE",
  code: " URN-1 ",
  name: " Gömlek ",
  barcode: "",
  categoryId: "",
  unitId: "",
  purchaseLira: "100",
  saleLira: "180",
  vatRate: 1000,
  minStock: "5",
  ...over,
});

describe("rows and cards", () => {
  const list = [
    row({ id: "a", name: "Slim Fit Gömlek", code: "URN-1001", barcode: "8690000000011", category_id: "c1" }),
    row({ id: "b", name: "Kot Pantolon", code: "KOT-7", barcode: null, category_id: "c2", total_stock: 10, min_stock_level: 3 }),
  ];
  it("counts a product at or below a minimum above zero as critical, as the dashboard does", () => {
    expect(isCritical(row({ total_stock: 0, min_stock_level: 0 }))).toBe(false);
    expect(isCritical(row({ total_stock: -2, min_stock_level: 0 }))).toBe(false);
    expect(isCritical(row({ total_stock: 0, min_stock_level: 5 }))).toBe(true);
    expect(isCritical(row({ total_stock: 3, min_stock_level: 3 }))).toBe(true);
    expect(isCritical(row({ total_stock: 3.5, min_stock_level: 3 }))).toBe(false);
  });

  it("the header box takes exactly the visible rows, or clears them", () => {
    const shown = [list[0]!];
    expect(headerCheck(shown, ["b"])).toBe("none");
    expect(toggleVisible(shown, ["b"])).toEqual(["a"]);
    expect(headerCheck(list, ["a"])).toBe("some");
    expect(headerCheck(shown, ["a", "b"])).toBe("all");
    expect(toggleVisible(shown, ["a", "b"])).toEqual([]);
  });
});

describe("form payloads", () => {
  // The number forms table: Turkish and plain forms read alike, half a kuruş up.
  it.each<[string, number]>([
    ["1.234,56", 123456],
    ["1234,56", 123456],
    ["1234.56", 123456],
    ["12,345", 1235],
    ["0,005", 1],
    ["19,999", 2000],
    ["2.000", 200000],
    ["₺180 TL", 18000],
    ["180", 18000],
    ["", 0],
  ])("lira %s is sent as %d kuruş", (lira, kurus) => {
    expect(formProblem(form({ saleLira: lira }))).toBeNull();
    expect(createPayload(form({ saleLira: lira }), () => "x").sale_price).toBe(kurus);
  });

  it.each<[Partial<Record<"saleLira" | "purchaseLira" | "minStock", string>>, string]>([
    [{ saleLira: "abc" }, 'Satış fiyatı okunamadı: "abc" (örnek: 1.234,56 veya 1234,56)'],
    [{ purchaseLira: "12,5,0" }, 'Alış fiyatı okunamadı: "12,5,0" (örnek: 1.234,56 veya 1234,56)'],
    [{ saleLira: "-5" }, "Satış fiyatı sıfırdan küçük olamaz."],
    [{ minStock: "beş" }, 'Kritik stok eşiği okunamadı: "beş"'],
  ])("%j is refused, never zeroed: %s", (fields, problem) => {
    expect(formProblem(form(fields))).toBe(problem);
  });

  it("a new product gets the typed barcode, or a made one when blank, and no id", () => {
    const made = createPayload(form(), () => "8691234567890");
    expect(made).toEqual({
      product_type: "SIMPLE",
      code: "URN-1",
      name: "Gömlek",
      category_id: null,
      brand_id: null,
      unit_id: "unit-adet",
      vat_rate: 1000,
      purchase_price: 10000,
      sale_price: 18000,
      min_stock_level: 5,
      barcodes: ["8691234567890"],
      initial_stock: 0,
    });
    expect(Object.keys(made)).not.toContain("id");
    expect(createPayload(form({ barcode: " 123 " }), () => "x").barcodes).toEqual(["123"]);
  });

  it.each<[string[], string, string, string[]]>([
    [["A", "B", "C"], "A", "A", ["A", "B", "C"]],
    [["A", "B", "C"], "A", " X ", ["X", "B", "C"]],
    [["A", "B", "C"], "A", "", ["B", "C"]],
    [["A", "B"], "A", "B", ["B"]],
    [[], "", "N", ["N"]],
    [[], "", "", []],
  ])("barcodes %j with %j shown and %j typed → %j", (stored, shown, typed, out) => {
    expect(editedBarcodes(stored, shown, typed)).toEqual(out);
  });

  it("an edit sends the minimum stock and no stock figure", () => {
    const p = updatePayload(row({ id: "p-9", barcode: "A" }), form({ minStock: "2.5", barcode: "A" }), ["A", "B"]);
    expect(p).toMatchObject({ id: "p-9", min_stock_level: 2.5, barcodes: ["A", "B"], unit_id: "unit-adet" });
    expect(Object.keys(p)).not.toContain("current_stock");
    expect(Object.keys(p)).not.toContain("warehouse_id");
  });
});

describe("the form's VAT choices", () => {
  it.each([
    [1800, ["%1", "%10", "%18", "%20"]],
    [800, ["%1", "%8", "%10", "%20"]],
    [50, ["%0,5", "%1", "%10", "%20"]],
    [1000, ["%1", "%10", "%20"]],
    [Number.NaN, ["%1", "%10", "%20"]],
  ])("a product stored at %d shows its own rate among the shop's", (stored, labels) => {
    const choices = vatChoicesWith(stored);
    expect(choices.map((c) => c.label)).toEqual(labels);
    if (Number.isFinite(stored)) expect(choices.find((c) => c.value === stored)?.label).toBe(vatText(stored));
  });
});

describe("the list's count", () => {
  it.each([
    [0, false, "0"],
    [1000, true, "1000"],
    [1001, true, "1000+"],
    [1001, false, "1001"],
    [25000, false, "25000"],
  ])("%i (a search: %s) reads %s", (total, searching, text) => {
    expect(listCountText(total, searching)).toBe(text);
  });
});
