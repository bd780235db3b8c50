import { describe, expect, it } from "vitest";
import type { BarcodeItem, CartLineInput, CartTotals, ProductListRow } from "../../src/bridge";
import { buildSnapshot, localTotals, pieceError, readDiscountEntry, readQuantity, scanLineId } from "../../src/pages/pos/cart";
import { DraftSaver } from "../../src/pages/pos/draftSaver";
import { buildSaleRecord, cashierText, fastPayUrl, itemStock, labelFor, stockGroups, stockShortfalls } from "../../src/pages/pos/sale";
import { initialTill, tillReducer } from "../../src/pages/pos/tillReducer";
import { normalizeRegisterCode, receiptYear } from "../../src/lib/registerCode";

const line = (over: Partial<CartLineInput> = {}): CartLineInput => ({
  line_id: "L-1",
  variant_id: "v-1",
  sku: "SKU-1",
  product_name: "Gömlek",
  unit_price: 10000,
  quantity: 1,
  tax_rate: 1000,
  line_discount: 0,
  ...over,
});

describe("local totals", () => {
  it.each<[string, CartLineInput[], number, Partial<CartTotals>, [number, number, number][]]>([
    ["one line, no discount", [line()], 0, { gross_total: 10000, net_total: 10000, tax_total: 909, tax_exclusive_total: 9091 }, [[0, 10000, 909]]],
    [
      "shares rounded one by one, not balanced",
      [line({ unit_price: 3333 }), line({ line_id: "L-2", unit_price: 3333 }), line({ line_id: "L-3", unit_price: 3334 })],
      100,
      { gross_total: 10000, total_discount: 100, global_discount: 100, net_total: 9900 },
      [
        [33, 3300, 300],
        [33, 3300, 300],
        [33, 3301, 300],
      ],
    ],
    ["discount above gross is cut", [line()], 20000, { total_discount: 10000, net_total: 0, tax_total: 0 }, [[10000, 0, 0]]],
    ["zero rate", [line({ tax_rate: 0, quantity: 3 })], 0, { gross_total: 30000, tax_total: 0 }, [[0, 30000, 0]]],
  ])("%s", (_, lines, d, totals, perLine) => {
    const t = localTotals(lines, d);
    expect(t).toMatchObject({ ...totals, line_discounts_total: 0, tax_groups: [] });
    expect(t.lines.map((l) => [l.proportional_discount, l.net_amount, l.tax_amount])).toEqual(perLine);
  });
});

describe("entries", () => {
  const totals = localTotals([line()], 0);
  it.each<[string, CartTotals | null, number]>([
    ["12.5", totals, 12.5],
    ["12,5", totals, 12.5],
    ["1.234,56", null, 1234.56],
    ["125.670000000135", null, 0],
    ["500", totals, 100],
    ["-1", totals, 0],
    ["abc", null, 0],
    ["500", null, 500],
  ])("discount %s", (text, t, tl) => expect(readDiscountEntry(text, t)).toBe(tl));
  it.each([
    ["0", 1],
    ["", 1],
    ["7", 7],
    ["10000", 9999],
    ["2.7", 2],
    ["3,5", 3],
    ["1.000", 1000],
    ["x", 1],
  ])("quantity %s", (text, q) => expect(readQuantity(text)).toBe(q));
  it.each([
    ["2,5", 'Adet tam sayı olmalıdır: "2,5" adet satılamaz.'],
    ["2.7", 'Adet tam sayı olmalıdır: "2.7" adet satılamaz.'],
    ["3", null],
    ["1.000", null],
    ["", null],
  ])("pieces %s", (text, error) => expect(pieceError(text)).toBe(error));

  it("line ids never clash within a cart", () => {
    const id = scanLineId([], 1000);
    expect(id).toBe("L-1000");
    expect(scanLineId([line({ line_id: id })], 1000)).toMatch(/^L-1000-[0-9a-z]{4}$/);
  });
});

describe("customer display snapshot", () => {
  it("without totals estimates the VAT; the selected line is the last scanned", () => {
    const s = buildSnapshot({ lines: [line({ quantity: 2 })], totals: null, discountTl: 1.5, selected: 0, storeName: "", nowSeconds: 7 });
    expect(s).toEqual({
      is_cart_empty: false,
      items: [{ line_id: "L-1", sku: "SKU-1", product_name: "Gömlek", quantity: 2, unit_price_kurus: 10000, line_total_kurus: 20000, tax_rate: 1000, variant_details: "SKU-1" }],
      totals: { gross_total_kurus: 20000, discount_total_kurus: 150, vat_total_kurus: 1805, net_total_kurus: 19850 },
      last_scanned_item: expect.objectContaining({ line_id: "L-1" }),
      store_name: "PELVARO",
      cashier_name: "Kasa #K01",
      timestamp: 7,
    });
    const empty = buildSnapshot({ lines: [], totals: null, discountTl: 0, selected: 0, storeName: "Moda", nowSeconds: 1 });
    expect(empty).toMatchObject({ is_cart_empty: true, items: [], last_scanned_item: null, totals: { gross_total_kurus: 0, net_total_kurus: 0 } });
  });
});

describe("the till's state", () => {
  const item: BarcodeItem = {
    variant_id: "v-1",
    template_id: "t",
    model_code: "SKU",
    product_name: "Gömlek",
    brand: null,
    season: null,
    sku: "SKU-1",
    barcode: "869",
    attribute_values: "{}",
    tax_rate: 1000,
    cost_price: 0,
    sale_price: 10000,
    stock_quantity: 1,
  };
  it("restores a draft's discount exactly and marks it", () => {
    const s = tillReducer(initialTill, { type: "draftLoaded", items: [line()], globalDiscount: 1250 });
    expect(s).toMatchObject({ discountTl: 12.5, draftRecovered: true, draftLoaded: true, lines: [line()] });
    const none = tillReducer(initialTill, { type: "draftLoaded", items: [], globalDiscount: 1250 });
    expect(none).toMatchObject({ discountTl: 0, draftRecovered: false, draftLoaded: true, rev: 0 });
  });
  it("applies totals answers in call order and never an older one over a newer", () => {
    let s = tillReducer(initialTill, { type: "scanned", item, hardware: false, ms: 1, now: 1 });
    const first = s.rev;
    s = tillReducer(s, { type: "scanned", item, hardware: true, ms: 1, now: 2 });
    const second = s.rev;
    expect(s.lines).toHaveLength(1);
    expect(s.lines[0]!.quantity).toBe(2);
    const t1 = localTotals([line()], 0);
    const t2 = localTotals([line({ quantity: 2 })], 0);
    s = tillReducer(s, { type: "totals", rev: second, totals: t2 });
    s = tillReducer(s, { type: "totals", rev: first, totals: t1 });
    expect(s.totals).toBe(t2);
  });
  it("keeps the cart as it is while a completion runs", () => {
    let s = tillReducer(initialTill, { type: "scanned", item, hardware: false, ms: 1, now: 1 });
    s = tillReducer(s, { type: "completionStarted" });
    const locked = s;
    for (const a of [{ type: "clear" }, { type: "changeQuantity", index: 0, delta: 1 }, { type: "remove", index: 0 }, { type: "discount", tl: 5 }] as const) {
      s = tillReducer(s, a);
      expect(s.lines).toBe(locked.lines);
    }
    s = tillReducer(s, { type: "saleRecorded", receiptNo: "R1" });
    expect(s).toMatchObject({ lines: [], discountTl: 0, customer: null, status: "Fiş #R1 başarıyla kesildi." });
  });
  it("drops a lira discount, with a notice, when the lines it was given on change", () => {
    let s = tillReducer(initialTill, { type: "scanned", item, hardware: false, ms: 1, now: 1 });
    s = tillReducer(s, { type: "scanned", item: { ...item, sku: "SKU-2", variant_id: "v-2" }, hardware: false, ms: 1, now: 2 });
    s = tillReducer(s, { type: "discount", tl: 150 });
    const changes = [
      { type: "remove", index: 1 },
      { type: "changeQuantity", index: 0, delta: 1 },
      { type: "scanned", item, hardware: false, ms: 1, now: 3 },
    ] as const;
    for (const a of changes) {
      const next = tillReducer(s, a);
      expect(next.discountTl, a.type).toBe(0);
      expect(next.status, a.type).toContain("₺150,00 fiş altı iskonto kaldırıldı");
    }
    // A discount restored with its draft stays.
    const restored = tillReducer(initialTill, { type: "draftLoaded", items: [line()], globalDiscount: 500 });
    expect(restored.discountTl).toBe(5);
  });
  it("keeps an uncertain cart as it was sent; scans wait apart and open the next cart once it turns out sold", () => {
    let s = tillReducer(initialTill, { type: "scanned", item, hardware: false, ms: 1, now: 1 });
    s = tillReducer(s, { type: "saleUncertain", saleId: s.saleId! });
    const sent = s.lines;
    for (const a of [{ type: "clear" }, { type: "changeQuantity", index: 0, delta: 1 }, { type: "remove", index: 0 }, { type: "discount", tl: 5 }] as const) {
      s = tillReducer(s, a);
      expect(s.lines).toBe(sent);
      expect(s.status).toContain("Önceki tahsilatın sonucu bekleniyor");
    }
    s = tillReducer(s, { type: "scanned", item: { ...item, sku: "SKU-2", product_name: "Kemer" }, hardware: true, ms: 1, now: 2 });
    expect(s.lines).toBe(sent);
    expect(s.queued).toHaveLength(1);
    s = tillReducer(s, { type: "completionEnded" });
    expect(s.queued).toHaveLength(1);
    const sold = tillReducer(s, { type: "saleRecorded", receiptNo: "R1", text: "Bu sepet zaten satıldı." });
    expect(sold.lines.map((l) => l.product_name)).toEqual(["Kemer"]);
    expect(sold).toMatchObject({ uncertainSaleId: null, queued: [], status: "Bu sepet zaten satıldı. Sonradan okutulan ürünler yeni sepete alındı." });
    // Not sold after all: the scans join the cart.
    const open = tillReducer(s, { type: "uncertainCleared" });
    expect(open.lines.map((l) => l.product_name)).toEqual(["Gömlek", "Kemer"]);
    expect(open.uncertainSaleId).toBeNull();
  });
});

describe("register code", () => {
  it.each([
    ["K02", "K02"],
    [" k2 ", "0K2"],
    ["kasa-7", "KAS"],
    ["Ş1", "001"],
    ["", "K01"],
    ["--", "K01"],
  ])("%j reads %s", (raw, code) => expect(normalizeRegisterCode(raw)).toBe(code));
  it("reads a receipt number's year", () => {
    expect(receiptYear("K022026000000017")).toBe(2026);
    expect(receiptYear("REC-1766000000")).toBeNull();
  });
});

describe("draft saver", () => {
  it("writes one at a time, a newer wish replaces one not yet sent, and a second clear is skipped", async () => {
    const log: string[] = [];
    let release: () => void = () => {};
    const saver = new DraftSaver({
      save: (items) =>
        new Promise((r) => {
          log.push(`save ${items.length}`);
          release = () => r(null);
        }),
      clear: async () => log.push("clear"),
    });
    const a = saver.submit({ kind: "save", items: [1], globalDiscount: 0 });
    const b = saver.submit({ kind: "save", items: [1, 2], globalDiscount: 0 });
    const c = saver.submit({ kind: "save", items: [1, 2, 3], globalDiscount: 0 });
    expect(log).toEqual(["save 1"]);
    release();
    await a;
    await Promise.resolve();
    expect(log).toEqual(["save 1", "save 3"]);
    release();
    await Promise.all([b, c]);
    await saver.submit({ kind: "clear" });
    await saver.submit({ kind: "clear" });
    expect(log).toEqual(["save 1", "save 3", "clear"]);
  });

  it("a clear of a draft already clear leaves the saver writing every later wish", async () => {
    const log: string[] = [];
    const saver = new DraftSaver({
      save: async (items) => log.push(`save ${items.length}`),
      clear: async () => log.push("clear"),
    });
    await saver.submit({ kind: "clear" });
    // Nothing to write and nothing in flight: the loop ends without awaiting.
    await saver.submit({ kind: "clear" });
    for (let sale = 1; sale <= 3; sale++) {
      await saver.submit({ kind: "save", items: [1], globalDiscount: 0 });
      await saver.submit({ kind: "save", items: [1, 2], globalDiscount: 0 });
      await saver.submit({ kind: "clear" });
      await saver.submit({ kind: "clear" });
    }
    expect(log).toEqual(["clear", ...Array<string[]>(3).fill(["save 1", "save 2", "clear"]).flat()]);
  });
});

const product = (i: number, over: Partial<ProductListRow> = {}): ProductListRow => ({
  id: `p-${i}`,
  code: `URN-${i}`,
  name: `Ürün ${i}`,
  barcode: `869${i}`,
  category_name: i % 2 ? "Tişört" : "Pantolon",
  brand_name: "Marka",
  sale_price: 100,
  vat_rate: 1000,
  total_stock: 1,
  ...over,
});

describe("completion data", () => {
  it("groups lines by variant for the stock check; unknown ones have no stock", () => {
    const products = [product(1, { id: "v-1", total_stock: 3 }), product(2, { code: "SKU-9", total_stock: 5 })];
    const lines = [line({ quantity: 2 }), line({ line_id: "L-2", quantity: 2 }), line({ line_id: "L-3", variant_id: "", sku: "SKU-9" }), line({ line_id: "L-4", variant_id: "x", sku: "y" })];
    expect(stockShortfalls(lines, products)).toEqual([
      { name: "Gömlek", quantity: 4, stock: 3, remaining: -1 },
      { name: "Gömlek", quantity: 1, stock: 0, remaining: -1 },
    ]);
  });
  it.each<[string, Partial<BarcodeItem> | null, number | null]>([
    ["the variant's own item", { variant_id: "v-1", sku: "SKU-1", stock_quantity: 3 }, 3],
    ["another variant answered the code", { variant_id: "v-2", sku: "SKU-1", stock_quantity: 9 }, null],
    ["nothing answered", null, null],
  ])("the core's stock of a cart group: %s", (_, found, stock) => {
    const [group] = stockGroups([line(), line({ line_id: "L-2", quantity: 2 })]);
    expect(group).toMatchObject({ variant: "v-1", sku: "SKU-1", quantity: 3 });
    expect(itemStock(group!, found as BarcodeItem | null)).toBe(stock);
  });
  it("sale items without a totals line take the VAT out of the gross", () => {
    const totals = { ...localTotals([line()], 0), lines: [] };
    const sale = buildSaleRecord({ unique: "u", receiptNo: "R", method: "CASH", accountId: null, nowSeconds: 1, lines: [line({ quantity: 2 })], totals });
    expect(sale.items[0]).toMatchObject({ id: "item-u-0", vat_amount: 1818, line_total: 20000 });
  });
  it("the transfer QR address", () => {
    expect(fastPayUrl(15050, 1712345678901, "https://x.test")).toBe("https://x.test/fast-pay?tutar=150.50&para=TRY&ref=POS-678901");
  });
  it.each<[string, BarcodeItem | null, Record<string, string>]>([
    ["a variant", { model_code: "TS-001", barcode: "8691", attribute_values: '{"Beden":"M","Renk":"Siyah"}' } as BarcodeItem, { model_code: "TS-001", color: "Siyah", size: "M", barcode: "8691" }],
    ["a simple product", { model_code: "URN-1", barcode: "8692", attribute_values: "{}" } as BarcodeItem, { model_code: "URN-1", color: "", size: "", barcode: "8692" }],
    ["gone from the catalog", null, { model_code: "TS", color: "", size: "", barcode: "TS-001-M" }],
  ])("label of %s", (_, found, expected) => {
    expect(labelFor(line({ sku: "TS-001-M", unit_price: 49990, quantity: 3 }), found)).toEqual({
      product_name: "Gömlek",
      price_tl: "499.90",
      quantity: 3,
      ...expected,
    });
  });
});

describe("refusals as the cashier reads them", () => {
  it("drops the limit marker and adds the till's own clock to a clock refusal", () => {
    const now = new Date(2026, 11, 17, 9, 5);
    const cases: Array<[string, string]> = [
      ["LIMIT_EXCEEDED: Müşteri kredi limiti aşıldı.", "Müşteri kredi limiti aşıldı."],
      [
        "Doğrulama Hatası: Kasa saati hatalı görünüyor: satışın tarihi 01.01.1970 02:00 (2000 yılından önce), bu bilgisayarın saati 17.12.2026 09:05.",
        "Doğrulama Hatası: Kasa saati hatalı görünüyor: satışın tarihi 01.01.1970 02:00 (2000 yılından önce), bu bilgisayarın saati 17.12.2026 09:05. Kasanın saati: 17.12.2026 09:05.",
      ],
      ["Stok yetersiz", "Stok yetersiz"],
    ];
    for (const [core, shown] of cases) expect(cashierText(core, now)).toBe(shown);
  });
});
