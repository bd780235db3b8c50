import { describe, expect, it } from "vitest";
import type { AccountRow, InvoiceRow, JournalEntry, ProductListRow } from "../../src/bridge/types";
import { amountInWords } from "../../src/lib/amountWords";
import { ean13CheckDigit, localEan13 } from "../../src/lib/barcode";
import { invoicePriceOf, mergeLines, parsePasted, toFormLines, withBarcode, emptyBulkRow } from "../../src/pages/invoices/bulkEntry";
import {
  accountsFor,
  dateFieldText,
  invoicePayload,
  issueDateSeconds,
  newInvoiceNumber,
  openForm,
  previewTotals,
  productLine,
  productPayload,
} from "../../src/pages/invoices/formLogic";
import {
  displayUuid,
  documentParties,
  documentTotals,
  entryNumber,
  journalLines,
  lineDiscount,
  journalTotals,
  pageSummary,
  xmlFileName,
} from "../../src/pages/invoices/invoiceLogic";

describe("amountInWords", () => {
  it.each([
    [1234550, "#Yalnız On İki Bin Üç Yüz Kırk Beş Türk Lirası Elli Kuruştur#"],
    [100000000, "#Yalnız Bir Milyon Türk Lirasıdır#"],
    [5, "#Yalnız Sıfır Türk Lirası Beş Kuruştur#"],
    [100, "#Yalnız Bir Türk Lirasıdır#"],
    [0, "#Yalnız Sıfır Türk Lirasıdır#"],
    [-100, "#Yalnız Bir Türk Lirasıdır#"],
    [100000, "#Yalnız Bin Türk Lirasıdır#"],
    [200100, "#Yalnız İki Bin Bir Türk Lirasıdır#"],
    [11111199, "#Yalnız Yüz On Bir Bin Yüz On Bir Türk Lirası Doksan Dokuz Kuruştur#"],
    [100000000000, "#Yalnız Bir Milyar Türk Lirasıdır#"],
    [100000000000000, "#Yalnız Bir Trilyon Türk Lirasıdır#"],
    [123400000000, "#Yalnız Bir Milyar İki Yüz Otuz Dört Milyon Türk Lirasıdır#"],
  ])("%d kuruş", (kurus, words) => {
    expect(amountInWords(kurus)).toBe(words);
  });
});

describe("displayUuid", () => {
  // Only an approved invoice has an ETTN to print; none is ever made up.
  it.each([
    [{ gib_status: "NOT_SENT", gib_uuid: null }, null],
    [{ gib_status: "NOT_SENT", gib_uuid: "9f1c2a3b-4d5e-4f60-8a7b-1c2d3e4f5a6b" }, null],
    [{ gib_status: "APPROVED", gib_uuid: "9f1c2a3b-4d5e-4f60-8a7b-1c2d3e4f5a6b" }, "9F1C2A3B-4D5E-4F60-8A7B-1C2D3E4F5A6B"],
    [{ gib_status: "APPROVED", gib_uuid: " " }, null],
  ])("%o → %s", (inv, uuid) => {
    expect(displayUuid(inv)).toBe(uuid);
  });
});

describe("A4 parties", () => {
  const shop = { legal_name: "Moda Butik", tax_number: "4830012345", tax_office: "Kadıköy", address: "Moda Cad. 5", district: "Kadıköy", city: "İstanbul", country: "Türkiye", phone: "", email: "", mersis_no: "" };
  const supplier = { id: "acc-s", name: "Kumaş A.Ş.", tax_office: "Beyoğlu", tax_number: "1234567890", address: null, phone: "0212", email: null } as AccountRow;
  it("names the shop as seller of a sale and as buyer of a purchase", () => {
    const sale = documentParties({ invoice_type: "SALE", account_name: "Kumaş A.Ş." }, supplier, shop);
    expect(sale.seller).toEqual({ name: "Moda Butik", lines: ["Moda Cad. 5, Kadıköy / İstanbul", "Vergi Dairesi: Kadıköy", "VKN: 4830012345"] });
    expect(sale.buyer).toEqual({ name: "Kumaş A.Ş.", lines: ["Vergi Dairesi: Beyoğlu", "VKN: 1234567890", "Tel: 0212"] });
    const purchase = documentParties({ invoice_type: "PURCHASE", account_name: "Kumaş A.Ş." }, supplier, shop);
    expect(purchase).toEqual({ seller: sale.buyer, buyer: sale.seller });
  });
  it("prints no shop while the core holds no identity", () => {
    expect(documentParties({ invoice_type: "SALE", account_name: "X" }, undefined, null)).toEqual({ seller: null, buyer: { name: "X", lines: [] } });
  });
});

describe("EAN-13", () => {
  it("gives the check digit and local codes that carry it", () => {
    expect(ean13CheckDigit("869000007001")).toBe(5);
    expect(ean13CheckDigit("400638133393")).toBe(1);
    for (let i = 0; i < 20; i++) {
      const code = localEan13();
      expect(code).toMatch(/^869\d{10}$/);
      expect(Number(code[12])).toBe(ean13CheckDigit(code.slice(0, 12)));
    }
  });
});

const invoice = (over: Partial<InvoiceRow>): InvoiceRow => ({
  id: "INV-1",
  invoice_type: "SALE",
  invoice_no: "VRS202612345678",
  account_id: "acc-1",
  account_name: "Deniz Tekstil",
  warehouse_id: "wh-01",
  warehouse_name: "Merkez Depo",
  issue_date: 1767225600,
  gross_total: 12000,
  discount_total: 0,
  taxable_total: 10000,
  tax_total: 2000,
  net_total: 12000,
  status: "APPROVED",
  gib_status: "NOT_SENT",
  ...over,
});

describe("invoice list", () => {
  it("takes the cards' figures from the core's page of the list", () => {
    expect(pageSummary({ sale_count: 1, sale_total: 12000, purchase_count: 3, purchase_total: 5000 })).toEqual({
      saleCount: 1,
      saleTotal: 12000,
      purchaseCount: 3,
      purchaseTotal: 5000,
      count: 4,
    });
  });
  it("names the XML file after the number", () => {
    expect(xmlFileName("PLV/2026 0001&x")).toBe("PLV_2026_0001_x_UBL_TR_1_2.xml");
  });
});

describe("A4 totals", () => {
  const line = (tax_rate: number, tax_amount: number) => ({ tax_rate, tax_amount });
  it("prints the stored figures, with a VAT line per rate", () => {
    // A till sale of 150,00 with 50,00 off: 100,00 paid, 83,34 + 16,66.
    const t = documentTotals({ gross_total: 15000, discount_total: 5000, taxable_total: 8334, tax_total: 1666, net_total: 10000 }, [line(2000, 1000), line(1000, 0), line(2000, 666)]);
    expect(t).toEqual({ gross: 15000, discount: 5000, base: 8334, vatByRate: [{ rate: 1000, amount: 0 }, { rate: 2000, amount: 1666 }], vat: 1666, payable: 10000 });
    expect(t.gross - t.discount).toBe(t.base + t.vat);
  });
  it("gives each line what it gives up of quantity × unit price", () => {
    expect(lineDiscount({ unit_price: 48250, quantity: 2, total_amount: 96499 })).toBe(1);
    expect(lineDiscount({ unit_price: 100, quantity: 0.5, total_amount: 50 })).toBe(0);
  });
});

describe("journal lines", () => {
  it.each<[string, Partial<InvoiceRow>]>([
    ["sale", {}],
    ["purchase", { invoice_type: "PURCHASE" }],
  ])("shows no lines of its own for a %s the book holds no entry for", (_, over) => {
    expect(journalLines(invoice(over), null)).toEqual([]);
    expect(journalTotals(invoice(over), null)).toEqual({ debit: 0, credit: 0 });
  });
  it("takes the entry's lines and number when there is one", () => {
    const entry: JournalEntry = {
      id: "je-1", entry_no: "YEV-2026-000001", date: 0, doc_type: "FATURA", description: "", total_debit: 1, total_credit: 1,
      is_balanced: true, created_at: 0,
      lines: [{ id: "l1", entry_id: "je-1", account_code: "100.01", account_name: "Kasa", debit: 1, credit: 0, description: null }],
    };
    expect(journalLines(invoice({}), entry)[0]).toMatchObject({ account_code: "100.01", description: "VRS202612345678 Fatura Kaydı" });
    expect(entryNumber(entry)).toBe("YEV-2026-000001");
    // Without an entry no number is made up.
    expect(entryNumber(null)).toBe("Yevmiye kaydı yok");
  });
});

const product = (over: Partial<ProductListRow>): ProductListRow => ({
  id: "prod-1", code: "URN-1", name: "Keten Gömlek", vat_rate: 1000, purchase_price: 20000, sale_price: 45990, total_stock: 0,
  barcode: "8690000070017", ...over,
});

describe("invoice form", () => {
  const blank = { tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0, current_balance: 0, is_active: true, created_at: 0 };
  const accounts: AccountRow[] = [
    { ...blank, id: "c1", account_type: "CUSTOMER", code: "C1", name: "Müşteri" },
    { ...blank, id: "s1", account_type: "SUPPLIER", code: "S1", name: "Tedarikçi" },
  ];
  const refs = { accounts, warehouses: [{ id: "wh-01", branch_id: "b", code: "D1", name: "Depo", is_default: true, is_active: true }], products: [product({})], categories: [], units: [] };

  it("numbers the invoice by type and year", () => {
    expect(newInvoiceNumber("SALE", new Date(2026, 0, 5), () => 0)).toBe("VRS202600000000");
    expect(newInvoiceNumber("PURCHASE", new Date(2026, 0, 5), () => 0.5)).toMatch(/^ALS2026\d{8}$/);
  });
  it("opens a purchase on the first supplier, never a customer", () => {
    const f = openForm({ type: "SALE", invoiceNo: "", accountId: "c1", warehouseId: "", notes: "x", lines: [] }, "PURCHASE", refs);
    expect(f).toMatchObject({ accountId: "s1", warehouseId: "wh-01", notes: "" });
    expect(f.lines).toEqual([{ product_id: "prod-1", product_name: "Keten Gömlek", quantity: 1, unit_price: 20000, tax_rate: 1000 }]);
    expect(accountsFor([...accounts, { ...accounts[0]!, id: "all", account_type: "ALL" as AccountRow["account_type"] }], "SALE").map((a) => a.id)).toEqual(["c1", "all"]);
  });
  it.each<[string, ProductListRow | undefined, "SALE" | "PURCHASE", number, number]>([
    ["sale price", product({}), "SALE", 45990, 1000],
    ["no price on a sale", product({ sale_price: 0, vat_rate: 0 }), "SALE", 10000, 1000],
    ["no price on a purchase", product({ purchase_price: 0 }), "PURCHASE", 8000, 1000],
    ["no product", undefined, "PURCHASE", 8000, 1000],
  ])("a line's defaults: %s", (_, p, type, price, rate) => {
    expect(productLine(p, type)).toMatchObject({ unit_price: price, tax_rate: rate });
  });
  it("previews 3 × 10 lira at %20 as 25 + 5 in whole kuruş, and sends the kuruş it holds", () => {
    const lines = [{ product_id: "prod-1", product_name: "A", quantity: 3, unit_price: 1000, tax_rate: 2000 }];
    expect(previewTotals(lines)).toEqual({ base: 2500, vat: 500, total: 3000 });
    // 2,5 × 33,33 at %10 and 1 × 86,06 at %20: every figure whole kuruş.
    const odd = previewTotals([
      { ...lines[0]!, quantity: 2.5, unit_price: 3333, tax_rate: 1000 },
      { ...lines[0]!, quantity: 1, unit_price: 8606, tax_rate: 2000 },
    ]);
    expect(odd).toEqual({ base: 7575 + 7172, vat: 8333 + 8606 - 7575 - 7172, total: 8333 + 8606 });
    const payload = invoicePayload({ type: "SALE", invoiceNo: " VRS1 ", accountId: "c1", warehouseId: "wh-01", notes: " ", lines }, 1000);
    expect(payload).toMatchObject({ invoice_no: "VRS1", issue_date: 1000, due_date: 2593000, notes: null });
    expect(payload.items[0]).toMatchObject({ unit_price: 1000, tax_rate: 2000, discount_rate: 0, variant_id: null, code_snapshot: null });
    const typed = invoicePayload({ type: "SALE", invoiceNo: "V", accountId: "c1", warehouseId: "w", notes: "", lines: [{ ...lines[0]!, unit_price: 123456 }] });
    expect(typed.items[0]!.unit_price).toBe(123456);
  });
  it.each<[string, string | undefined, number | "noon" | null]>([
    ["absent: the moment of saving", undefined, 1_800_000_000],
    ["today: the moment of saving", "today", 1_800_000_000],
    ["another day: its local noon", "2026-02-14", "noon"],
    ["no such day", "2026-02-30", null],
    ["no date", "14.02.2026", null],
  ])("an invoice's date, %s", (_, typed, want) => {
    const now = 1_800_000_000;
    const text = typed === "today" ? dateFieldText(new Date(now * 1000)) : typed;
    const got = issueDateSeconds(text, now);
    if (want === "noon") expect(got).toBe(new Date(2026, 1, 14, 12).getTime() / 1000);
    else expect(got).toBe(want);
    if (typed === "2026-02-14") {
      const lines = [{ product_id: "prod-1", product_name: "A", quantity: 1, unit_price: 1000, tax_rate: 2000 }];
      const payload = invoicePayload({ type: "PURCHASE", invoiceNo: "A1", accountId: "s1", warehouseId: "wh-01", notes: "", issueDate: typed, lines }, now);
      expect(payload).toMatchObject({ issue_date: got, due_date: got! + 2592000 });
    }
  });
  it("fills a new product's blanks", () => {
    const line = { product_id: "new-1", product_name: " Şal ", quantity: 2, unit_price: 10001, tax_rate: 1000, is_new: true, barcode: " ", product_code: "", sale_price: 0 };
    const p = productPayload(line, 3, "PURCHASE", "wh-01");
    expect(p).toMatchObject({ product_type: "GOODS", name: "Şal", purchase_price: 10001, sale_price: 13500, min_stock_level: 5, initial_stock: 0, warehouse_id: "wh-01", category_id: null, unit_id: "unit-adet" });
    expect(p.code).toMatch(/^URN-\d{4}-3$/);
    expect(p.barcodes[0]).toMatch(/^869\d{10}$/);
  });
});

describe("bulk entry", () => {
  const products = [product({})];
  const one = (text: string) => parsePasted(text, products).rows[0]!;
  it.each<[string, string, Record<string, unknown>]>([
    ["semicolons", "Spor Çanta Lacivert;10;210,50;399", { name: "Spor Çanta Lacivert", quantity: 10, purchase_price: 21050, sale_price: 39900, tax_rate: 2000, is_existing: false }],
    ["tabs with a barcode", "8691234567890\tÇanta\t2\t100", { barcode: "8691234567890", quantity: 2, purchase_price: 10000, sale_price: 13000 }],
    ["tabs without a barcode", "Çanta\t2\t100", { quantity: 2, purchase_price: 10000, sale_price: 13500 }],
    ["a sixth cell of 10", "8691234567890\tÇanta\t1\t100\t\t10", { tax_rate: 1000, sale_price: 13000 }],
    ["a sixth cell of 1", "8691234567890\tÇanta\t1\t100\t150\t1", { tax_rate: 100, sale_price: 15000 }],
    ["a sixth cell of %20", "8691234567890\tÇanta\t1\t100\t150\t%20", { tax_rate: 2000 }],
    ["a fifth cell without a barcode", "Çanta;1;100;150;%10", { tax_rate: 1000 }],
    ["a known product without a rate keeps its own", "Keten Gömlek;2;200", { is_existing: true, tax_rate: 1000 }],
    ["a new product without a rate", "Yeni Çanta;2;200", { is_existing: false, tax_rate: 2000 }],
    ["money signs and blanks", "Atkı; 3 ;₺ 1 250,5", { name: "Atkı", quantity: 3, purchase_price: 125050 }],
    ["three cells with a barcode", "123456,Bere,4", { barcode: "123456", name: "Bere", quantity: 4, purchase_price: 0 }],
    ["a name alone", "Eldiven", { name: "Eldiven", quantity: 1, purchase_price: 0, sale_price: 0 }],
    ["a known name", "keten gömlek;0", { is_existing: true, existing_product_id: "prod-1", code: "URN-1", quantity: 1, purchase_price: 20000, sale_price: 45990, barcode: "8690000070017" }],
    ["a known barcode", "8690000070017\tBaşka Ad\t2\t0", { is_existing: true, name: "Başka Ad", purchase_price: 20000, sale_price: 45990, tax_rate: 1000 }],
    // The number forms table: Turkish grouping and decimal comma, and the plain point.
    ["Turkish forms", "ipek eşarp\t2\t1.250,50\t2.000", { name: "ipek eşarp", quantity: 2, purchase_price: 125050, sale_price: 200000 }],
    ["a decimal comma", "Şal;1,5;1234,56;1500", { quantity: 1.5, purchase_price: 123456, sale_price: 150000 }],
    ["a decimal point", "Şal\t2\t1234.56\t1500.5", { purchase_price: 123456, sale_price: 150050 }],
    ["a rate with its sign", "8691234567890\tÇanta\t1\t100\t150\t%10", { tax_rate: 1000 }],
  ])("%s", (_, text, expected) => {
    expect(one(text)).toMatchObject(expected);
  });
  it("refuses each cell it cannot read with its line and column, never taking it as 0", () => {
    const { problems } = parsePasted("Şal\tiki\t100\t150\nAtkı;1;abc;1.2.3\n8691234567890\tÇanta\t1\t100\t150\tyüzde", products);
    expect(problems).toEqual([
      '1. satır, Miktar: "iki" okunamadı',
      '2. satır, Alış Fiyatı: "abc" okunamadı',
      '2. satır, Satış Fiyatı: "1.2.3" okunamadı',
      '3. satır, KDV: "yüzde" okunamadı',
    ]);
  });
  it("refuses a rate the shop does not have with its line and the shop's rates, never taking a near one", () => {
    const { problems } = parsePasted("8691234567890\tÇanta\t1\t100\t150\t%18\nŞal;1;100;150;%8\nAtkı;1;100;150;%20\nBere;1;100;150;0", products);
    expect(problems).toEqual([
      '1. satır: KDV oranı "%18" tanımlı değil; kullanılabilen oranlar: %1, %10, %20',
      '2. satır: KDV oranı "%8" tanımlı değil; kullanılabilen oranlar: %1, %10, %20',
      '4. satır: KDV oranı "0" tanımlı değil; kullanılabilen oranlar: %1, %10, %20',
    ]);
  });
  it("skips blank and nameless lines and numbers codes by kept line", () => {
    const { rows } = parsePasted("\r\n;5;3\r\nA\n\n   \nB\n", products);
    expect(rows.map((r) => r.name)).toEqual(["A", "B"]);
    expect(rows[0]!.code).toMatch(/^URN-\d{4}-2$/);
    expect(rows[1]!.code).toMatch(/^URN-\d{4}-3$/);
  });
  it("matches a typed barcode or code to a product, and unmatches it", () => {
    const row = withBarcode(emptyBulkRow(), " urn-1 ", products);
    expect(row).toMatchObject({ is_existing: true, name: "Keten Gömlek", purchase_price: 20000, sale_price: 45990, tax_rate: 1000 });
    expect(withBarcode(row, "999", products)).toMatchObject({ is_existing: false, existing_product_id: null, name: "Keten Gömlek" });
  });
  it("takes the sale price into a sales invoice and the purchase price into a purchase", () => {
    const rows = [
      { ...one("8690000070017\tKeten Gömlek\t2\t210\t400"), id: "r1" },
      { ...one("Yeni Şal;1;100;0"), id: "r2" },
      { ...emptyBulkRow(), name: "", quantity: 5 },
    ];
    expect(invoicePriceOf(rows[1]!, "SALE")).toBe(13500);
    const sale = toFormLines(rows, "SALE", { categories: [{ id: "cat-1", name: "K", parent_id: null }], units: [] });
    expect(sale).toHaveLength(2);
    expect(sale[0]).toMatchObject({ product_id: "prod-1", unit_price: 40000, quantity: 2 });
    expect(sale[1]).toMatchObject({ is_new: true, unit_price: 13500, sale_price: 13500, purchase_price: 10000, category_id: "cat-1", unit_id: "unit-adet" });
    const purchase = toFormLines(rows, "PURCHASE", { categories: [], units: [] });
    expect(purchase.map((l) => l.unit_price)).toEqual([21000, 10000]);
    expect(productPayload(sale[1]!, 2, "SALE", "wh-01")).toMatchObject({ purchase_price: 10000, sale_price: 13500 });
  });
  it("replaces only a blank opening line", () => {
    const taken = [{ product_id: "x", product_name: "X", quantity: 1, unit_price: 100, tax_rate: 2000 }];
    const blank = [{ product_id: "p", product_name: "A", quantity: 1, unit_price: 0, tax_rate: 2000 }];
    expect(mergeLines(blank, taken)).toEqual(taken);
    expect(mergeLines([{ ...blank[0]!, unit_price: 500 }], taken)).toHaveLength(2);
    // The opening line as the form made it gives way; once edited it stays.
    const opening = { product_id: "prod-1", product_name: "Keten Gömlek", quantity: 1, unit_price: 20000, tax_rate: 1000 };
    expect(mergeLines([{ ...opening }], taken, opening)).toEqual(taken);
    expect(mergeLines([{ ...opening, quantity: 2 }], taken, opening)).toHaveLength(2);
    expect(mergeLines([{ ...opening }, { ...opening }], taken, opening)).toHaveLength(3);
  });
});
