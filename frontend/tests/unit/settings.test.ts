import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { AccountRow, ProductListRow } from "../../src/bridge/types";
import { PERMANENT_PROMO_ID, type PromoCard } from "../../src/lib/promoCards";
import { filterAccounts, filterProducts, statusCounts } from "../../src/pages/settings/catalogFilter";
import { printerChoices, printerOptionText } from "../../src/pages/settings/printers";
import { testReceiptJob, testReceiptNo } from "../../src/pages/settings/testPrint";
import { loadPromoInterval, loadPromos, savePromos } from "../../src/services/promoStore";
import { defaultSettings } from "../../src/services/storeSettings";

describe("printer choice", () => {
  it("offers an unlisted current name first and marks virtual PDF printers", () => {
    expect(printerChoices("Eski", ["A", "B"])).toEqual(["Eski", "A", "B"]);
    expect(printerChoices("A", ["A", "B"])).toEqual(["A", "B"]);
    expect(printerChoices("", ["A", "B"])).toEqual(["A", "B"]);
    expect(["Microsoft Print to PDF", "cups-pdf", "Pelvaro_Fis"].map(printerOptionText)).toEqual([
      "Microsoft Print to PDF (Sanal PDF)",
      "cups-pdf (Sanal PDF)",
      "Pelvaro_Fis (Termal / Yerel)",
    ]);
  });
});

describe("test receipt", () => {
  it.each<[number, string]>([
    [0, "TEST-10000"],
    [0.5, "TEST-55000"],
    [0.999999, "TEST-99999"],
  ])("number from random %s", (r, expected) => {
    expect(testReceiptNo(() => r)).toBe(expected);
  });

  it("sends empty texts as null and an empty store name as PELVARO", () => {
    const s = { ...defaultSettings(), storeName: "", receiptHeaderNote: "", receiptFooterNote: "", address: "", phone: "", taxNumber: "", drawerKickEnabled: false, autoCutReceipt: false };
    const job = testReceiptJob(s, "TEST-12345");
    expect(job).toMatchObject({ store_name: "PELVARO", header_note: null, footer_note: null, address: null, phone: null, tax_id: null, cut_paper: false, open_drawer: false });
    expect(job.vat_breakdown.reduce((n, v) => n + v.tax_kurus, 0)).toBe(job.vat_total_kurus);
  });
});

describe("catalog filters", () => {
  const p = (id: string, name: string, code: string, barcode: string | null, is_active: boolean): ProductListRow =>
    ({ id, name, code, barcode, is_active, vat_rate: 1000, sale_price: 100, total_stock: 0 }) as ProductListRow;
  const products = [p("1", "İpek Şal", "URN-1", "869001", true), p("2", "Keten Gömlek", "URN-2", null, false), p("3", "Kot", "ABC-3", "869003", true)];
  it.each<[string, "ALL" | "ACTIVE" | "ARCHIVED", string[]]>([
    ["", "ALL", ["1", "2", "3"]],
    ["", "ARCHIVED", ["2"]],
    ["ipek", "ALL", ["1"]],
    ["İPEK", "ALL", ["1"]],
    ["urn", "ACTIVE", ["1"]],
    ["8690", "ALL", ["1", "3"]],
    ["gömlek", "ACTIVE", []],
  ])("products %j with %s", (q, status, ids) => {
    expect(filterProducts(products, q, status).map((r) => r.id)).toEqual(ids);
  });

  const a = (id: string, account_type: string, name: string, code: string, phone: string | null, tax_number: string | null, is_active: boolean): AccountRow =>
    ({ id, account_type, name, code, phone, tax_number, is_active, credit_limit: 0, current_balance: 0, created_at: 0 }) as AccountRow;
  const accounts = [
    a("c1", "CUSTOMER", "Ayşe Yılmaz", "CAR-001", "0532 111 22 33", null, true),
    a("s1", "SUPPLIER", "Tekstil A.Ş.", "TED-9", null, "1234567890", false),
    a("c2", "CUSTOMER", "Işık Butik", "CAR-002", null, null, true),
  ];
  it.each<[string, "ALL" | "ACTIVE" | "ARCHIVED", "ALL" | "CUSTOMER" | "SUPPLIER", string[]]>([
    ["", "ALL", "ALL", ["c1", "s1", "c2"]],
    ["", "ALL", "SUPPLIER", ["s1"]],
    ["", "ACTIVE", "CUSTOMER", ["c1", "c2"]],
    ["car-00", "ALL", "ALL", ["c1", "c2"]],
    ["ışık", "ALL", "ALL", ["c2"]],
    ["111 22", "ALL", "ALL", ["c1"]],
    ["4567", "ARCHIVED", "ALL", ["s1"]],
  ])("accounts %j with %s and %s", (q, status, type, ids) => {
    expect(filterAccounts(accounts, q, status, type).map((r) => r.id)).toEqual(ids);
  });

  it("counts active and archived rows", () => {
    expect(statusCounts(products)).toEqual({ all: 3, active: 2, archived: 1 });
  });
});

describe("promotion cards store", () => {
  const card: PromoCard = { id: "promo-x", title: "Tekstil & Kampanya", subtitle: "tekstil", badge: "B", color: "c", iconName: "Tag", rightNoteTitle: "r", rightNoteSubtitle: "s" };
  beforeEach(() => localStorage.clear());
  afterEach(() => localStorage.clear());

  it.each<[string, string | null, number]>([
    ["missing", null, 10],
    ["under the minimum", "3", 10],
    ["stored", "14", 14],
    ["not a number", "hızlı", 10],
  ])("interval %s", (_n, stored, expected) => {
    if (stored != null) localStorage.setItem("pelvaro_customer_promo_speed", stored);
    expect(loadPromoInterval()).toBe(expected);
  });

  it("saves the normalised list and reads it back; unreadable lists give the defaults", () => {
    localStorage.setItem("pelvaro_customer_promos", "{bozuk");
    expect(loadPromos().length).toBe(5);
    const { saved, promos } = savePromos([{ ...card, id: PERMANENT_PROMO_ID, title: "değişmiş" }, card], 20);
    expect(saved.ok).toBe(true);
    expect(promos.map((c) => [c.id, c.title, c.subtitle])).toEqual([
      [PERMANENT_PROMO_ID, "Pelvaro Bulut ERP & Kasa Otomasyonu", "Barkod, dokunmatik hızlı satış, varyant & e-arşiv fatura yönetimi."],
      ["promo-x", "Sezon Kampanya", "mağaza"],
    ]);
    expect(loadPromos()).toEqual(promos);
    expect(localStorage.getItem("pelvaro_customer_promo_speed")).toBe("20");
  });
});
