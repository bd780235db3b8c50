import { describe, expect, it } from "vitest";
import type { ProductListRow } from "../../src/bridge";
import { editedBarcodes } from "../../src/lib/barcode";
import {
  createPayload,
  formProblem,
  headerCheck,
  inventorySummary,
  isCritical,
  type ProductForm,
  toggleVisible,
  updatePayload,
  productSearchIndex,
  findProducts,
  type SearchMemory,
  searchRemembered,
  visibleProducts,
} from "../../src/pages/inventory/inventoryLogic";
import { textMatches } from "../../src/lib/turkish";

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
  it.each<[string, string, string[]]>([
    ["", "ALL", ["a", "b"]],
    ["urn-10", "ALL", ["a"]],
    ["  GÖMLEK ", "ALL", ["a"]],
    ["0000011", "ALL", ["a"]],
    ["kot", "c1", []],
    ["", "c2", ["b"]],
  ])("search %j in %s", (search, category, ids) => {
    expect(visibleProducts(list, search, category).map((p) => p.id)).toEqual(ids);
  });

  // Each key press narrows the rows the text before left; the answer is the
  // one a full pass gives, also when a text is shortened or replaced.
  it("a search typed key by key finds what a full pass finds", () => {
    const many = Array.from({ length: 60 }, (_, i) =>
      row({ id: `p${i}`, name: i % 3 === 0 ? `İpek Şal ${i}` : `Işıklı Kemer ${i}`, code: `K-${i}`, barcode: i % 2 ? `8690${i}` : null, category_id: i % 4 ? "c1" : "c2" }),
    );
    const index = productSearchIndex(many);
    let before: { search: string; rows: readonly number[] | null } | null = null;
    for (const [search, category] of [["i", "ALL"], ["ip", "ALL"], ["ipe", "ALL"], ["ipek 1", "ALL"], ["ipek", "ALL"], ["ış", "ALL"], ["IŞIK", "ALL"], ["ışık 2", "c1"], ["", "ALL"], ["869", "ALL"], ["8690 1", "ALL"]] as const) {
      const found = findProducts(index, search, category, category === "ALL" ? before : null);
      expect(found.products.map((p) => p.id), search).toEqual(visibleProducts(many, search, category).map((p) => p.id));
      expect(found.products.map((p) => p.id)).toEqual(many.filter((p) => textMatches(search, p.name, p.code, p.barcode) && (category === "ALL" || p.category_id === category)).map((p) => p.id));
      before = category === "ALL" ? { search, rows: found.rows } : null;
    }
    // Typed, taken back letter by letter and typed again, in two categories.
    let memory: SearchMemory | null = null;
    for (const [search, category] of [["ı", "ALL"], ["ış", "ALL"], ["ışı", "ALL"], ["ış", "ALL"], ["ı", "ALL"], ["", "ALL"], ["İP", "c2"], ["i", "c2"], ["ipek 3", "c2"], ["ipek 3", "ALL"], ["ipek", "ALL"]] as const) {
      const answer = searchRemembered(memory, index, search, category);
      memory = answer.memory;
      expect(answer.found.products.map((p) => p.id), `${search} in ${category}`).toEqual(visibleProducts(many, search, category).map((p) => p.id));
    }
  });

  it("counts a product at or below a minimum above zero as critical, as the dashboard does", () => {
    expect(isCritical(row({ total_stock: 0, min_stock_level: 0 }))).toBe(false);
    expect(isCritical(row({ total_stock: -2, min_stock_level: 0 }))).toBe(false);
    expect(isCritical(row({ total_stock: 0, min_stock_level: 5 }))).toBe(true);
    expect(isCritical(row({ total_stock: 3, min_stock_level: 3 }))).toBe(true);
    expect(isCritical(row({ total_stock: 3.5, min_stock_level: 3 }))).toBe(false);
    expect(inventorySummary(list)).toEqual({ count: 2, totalStock: 11, critical: 0, costKurus: 5500 });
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
