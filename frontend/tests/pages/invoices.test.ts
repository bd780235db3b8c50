// The invoice page with the bridge fake: the list and its filters, the A4
// document and the journal view, approval, the XML download, past sales,
// the invoice form and the bulk entry.
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { bridgeCalls, type FakeAnswer, type RecordedCall, setAnswer } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { watchText } from "./support/seen";
import { browser } from "./support/shared-browser";
import { productRow } from "./support/products";

vi.setConfig({ testTimeout: 90_000 });


const SALE = {
  id: "INV-1700000000-ab12cd34",
  invoice_type: "SALE",
  invoice_no: "VRS202612345678",
  account_id: "acc-c1",
  account_name: "Deniz Tekstil",
  warehouse_id: "wh-01",
  warehouse_name: "Merkez Depo",
  issue_date: 1767268800,
  gross_total: 12000,
  discount_total: 0,
  taxable_total: 10000,
  tax_total: 2000,
  net_total: 12000,
  status: "APPROVED",
  gib_status: "NOT_SENT",
};
const PURCHASE = {
  ...SALE,
  id: "INV-2",
  invoice_type: "PURCHASE",
  invoice_no: "ALS202600000001",
  account_id: "acc-s1",
  account_name: "Kumaş Tedarik A.Ş.",
  warehouse_name: "Şube Depo",
  taxable_total: 50000,
  tax_total: 0,
  net_total: 50000,
  gib_status: "APPROVED",
  gib_uuid: "9f1c2a3b-4d5e-4f60-8a7b-1c2d3e4f5a6b",
};
const ACCOUNTS = [
  { id: "acc-c1", account_type: "CUSTOMER", code: "CAR-1", name: "Deniz Tekstil", tax_number: "1234567890", tax_office: "Kadıköy", address: "Moda Cad. 1", credit_limit: 0, current_balance: 0, is_active: true, created_at: 0 },
  { id: "acc-s1", account_type: "SUPPLIER", code: "CAR-2", name: "Kumaş Tedarik A.Ş.", credit_limit: 0, current_balance: 0, is_active: true, created_at: 0 },
];
const PRODUCTS = [productRow()];
const LINE = {
  id: "ii-1", invoice_id: SALE.id, product_id: "prod-1", product_code: "URN-1001", product_name: "Keten Gömlek", unit_code: "ADET",
  quantity: 2, unit_price: 6000, discount_rate: 0, tax_rate: 2000, taxable_amount: 10000, tax_amount: 2000, total_amount: 12000,
};
const ENTRY = {
  id: "je-1", entry_no: "YEV-2026-000042", date: SALE.issue_date, doc_type: "FATURA", reference_id: "INV-2", description: "",
  total_debit: 50000, total_credit: 50000, is_balanced: true, created_at: 0,
  lines: [
    { id: "jl-1", entry_id: "je-1", account_code: "153.01", account_name: "Ticari Mallar", debit: 50000, credit: 0, description: "Mal girişi" },
    { id: "jl-2", entry_id: "je-1", account_code: "320.01", account_name: "Satıcılar", debit: 0, credit: 50000, description: null },
  ],
};
const UBL = `<?xml version="1.0" encoding="UTF-8"?>\n<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"><ID>PLV2026000000001</ID></Invoice>\n`;
const ISSUED = {
  invoice_id: SALE.id, invoice_no: "PLV2026000000001", gib_uuid: "0a1b2c3d-0000-4000-8000-00000000abcd", gib_status: "APPROVED",
  qr_code_url: "", ubl_xml: UBL, journal_entry: { ...ENTRY, reference_id: SALE.id }, message: "",
};

// The core's page of the list for these rows (the fake answers it for any
// type and search; the core's own filtering is tested against the core).
const listPage = (rows: (typeof SALE)[]) => ({
  total: rows.length,
  sale_count: rows.filter((r) => r.invoice_type === "SALE").length,
  sale_total: rows.filter((r) => r.invoice_type === "SALE").reduce((t, r) => t + r.net_total, 0),
  purchase_count: rows.filter((r) => r.invoice_type === "PURCHASE").length,
  purchase_total: rows.filter((r) => r.invoice_type === "PURCHASE").reduce((t, r) => t + r.net_total, 0),
  rows,
});

const FIXTURES: Record<string, FakeAnswer> = {
  erp_list_invoices: { ok: listPage([SALE, PURCHASE]) },
  erp_list_accounts: { ok: ACCOUNTS },
  erp_list_warehouses: { ok: [{ id: "wh-01", branch_id: "br-01", code: "D01", name: "Merkez Depo", is_default: true, is_active: true }] },
  erp_list_products: { ok: PRODUCTS },
  erp_list_categories: { err: "kategori yok" },
  erp_list_units: { ok: [{ id: "unit-adet", name: "Adet", code: "ADET" }] },
  erp_get_invoice_details: { byArg: "invoiceId", answers: { [SALE.id]: { ok: [LINE] } }, otherwise: { ok: [] } },
  erp_get_invoice_journal_entry: { byArg: "invoiceId", answers: { "INV-2": { ok: ENTRY } }, otherwise: { ok: null } },
  erp_issue_gib_invoice: { ok: ISSUED },
  erp_sync_past_sales: { ok: 3 },
  erp_create_product: { ok: "prod-new-1" },
  erp_save_invoice: { ok: "INV-NEW" },
};

async function openInvoices(fixtures: Record<string, FakeAnswer> = {}, storage: Record<string, string> = {}): Promise<Page> {
  const { page } = await openApp(browser, { route: "/invoices", storage: signedIn(storage), fixtures: { ...FIXTURES, ...fixtures } });
  await page.getByTestId("invoice-row").first().waitFor();
  return page;
}

const text = (page: Page, testId: string) => page.getByTestId(testId).innerText();
const noticeText = (page: Page, type: string) => page.locator(`[data-notice-type=${type}]`).last().innerText();
const callsOf = async (page: Page, cmd: string): Promise<RecordedCall[]> => (await bridgeCalls(page)).filter((c) => c.cmd === cmd);

describe("list", () => {
  it("shows the cards, asks the core for the type and the search a page at a time, and says when nothing matches", async () => {
    const page = await openInvoices();
    expect(await text(page, "invoices-count-line")).toBe("Toplam 2 kayıtlı fatura ve evrak");
    const cards = await text(page, "invoice-cards");
    expect(cards).toContain("1 Satış");
    expect(cards).toContain("₺120,00");
    expect(cards).toContain("₺500,00");
    expect(await page.getByTestId("invoice-row").count()).toBe(2);
    expect((await callsOf(page, "erp_list_invoices"))[0]!.args).toEqual({ limit: 200, offset: 0 });
    await page.getByRole("button", { name: "Alış Faturaları (1)" }).click();
    await expect.poll(async () => (await callsOf(page, "erp_list_invoices")).at(-1)!.args).toEqual({ limit: 200, offset: 0, invoiceType: "PURCHASE" });
    await page.getByRole("button", { name: "Tüm Evraklar (2)" }).click();
    await page.getByTestId("invoice-search").fill("şube");
    await expect.poll(async () => (await callsOf(page, "erp_list_invoices")).at(-1)!.args).toEqual({ limit: 200, offset: 0, search: "şube" });
    await setAnswer(page, "erp_list_invoices", { ok: listPage([]) });
    await page.getByTestId("invoice-search").fill("yok böyle");
    await page.getByText("Kayıtlı fatura evrakı bulunamadı.").waitFor();
    expect(await page.getByText("Fatura & Evrak Listesi (0 Kayıt)").count()).toBe(1);
    await setAnswer(page, "erp_list_invoices", { ok: listPage([SALE, PURCHASE]) });
    await page.getByRole("button", { name: "Aramayı temizle" }).click();
    await expect.poll(() => page.getByTestId("invoice-row").count()).toBe(2);
    const calls = (await bridgeCalls(page)).map((c) => c.cmd);
    for (const cmd of ["erp_list_invoices", "erp_list_accounts", "erp_list_warehouses", "erp_list_products", "erp_list_categories", "erp_list_units"])
      expect(calls).toContain(cmd);
    expect((await callsOf(page, "erp_list_accounts"))[0]!.args).toMatchObject({ accountType: null });
    // Categories only fill a new product's fields: their failure is told, and the list stands.
    const failed = page.getByTestId("load-error").filter({ hasText: "Kategori ve birim listeleri yüklenemedi" });
    expect(await failed.getByTestId("load-error-text").textContent()).toBe("kategori yok");
  });

  it("calls nothing outside the desktop program", async () => {
    const { page } = await openApp(browser, { route: "/invoices", storage: signedIn(), plainBrowser: true });
    await page.getByText("Kayıtlı fatura evrakı bulunamadı.").waitFor();
    await page.getByRole("button", { name: "Geçmiş Satışları Faturalandır" }).click();
    expect(await page.locator("[data-notice-type]").count()).toBe(0);
  });
});

describe("document and journal", () => {
  it("shows the sales document with the seller, buyer, ETTN, lines, words and totals", async () => {
    // The seller is the core's identity; what the browser keeps is not read.
    const settings = JSON.stringify({ legalName: "Tarayıcıdaki Ad", taxNumber: "1111111111" });
    const identity = {
      legal_name: "Moda Butik Tekstil Ltd. Şti.", tax_number: "9876543210", tax_office: "Beşiktaş", address: "Bağdat Cad. 7", district: "Kadıköy",
      city: "İstanbul", country: "Türkiye", phone: "", email: "", mersis_no: "0987654321000017",
    };
    const page = await openInvoices({ get_seller_identity: { ok: identity } }, { pelvaro_store_settings: settings });
    await page.getByTestId("invoice-row").first().click();
    await page.getByTestId("invoice-line").first().waitFor();
    // Not approved: no ETTN, made up or other.
    expect(await text(page, "invoice-dialog-subtitle")).toBe("Fatura No: VRS202612345678 • GİB onayı bekleniyor");
    expect(await page.getByTestId("invoice-ettn").count()).toBe(0);
    expect(await text(page, "invoice-gib-state")).toBe("GİB onayı bekleniyor");
    await expect.poll(() => text(page, "invoice-seller")).toBe(
      "Moda Butik Tekstil Ltd. Şti.\nBağdat Cad. 7, Kadıköy / İstanbul\nVergi Dairesi: Beşiktaş\nVKN: 9876543210\nMersis No: 0987654321000017",
    );
    expect(await text(page, "invoice-buyer")).toBe("SAYIN (ALICI)\nDeniz Tekstil\nModa Cad. 1\nVergi Dairesi: Kadıköy\nVKN: 1234567890");
    // 2 × 60,00 with VAT, no discount: 100,00 and its VAT of 20,00.
    const cells = await page.getByTestId("invoice-line").locator("td").allInnerTexts();
    expect(cells).toEqual(["1", "Keten Gömlek\nKod: URN-1001", "2 Adet", "₺60,00", "-", "%20", "₺20,00", "₺100,00"]);
    expect(await text(page, "invoice-words")).toBe("#Yalnız Yüz Yirmi Türk Lirasıdır#");
    const totals = await text(page, "invoice-totals");
    for (const row of ["Mal/Hizmet Toplam Tutarı (KDV Dahil):\t₺120,00", "Toplam İskonto:\t₺0,00", "KDV Matrahı:\t₺100,00", "Hesaplanan KDV (%20):\t₺20,00", "ÖDENECEK TOPLAM:\t₺120,00"])
      expect(totals).toContain(row);
    // A sale not yet approved offers approval and no XML.
    expect(await page.getByRole("button", { name: "⚡ GİB Onayla" }).count()).toBe(1);
    expect(await page.getByRole("button", { name: "XML İndir" }).count()).toBe(0);
  });

  it("shows the summary row and no posting of its own when the core has neither lines nor entry", async () => {
    const page = await openInvoices({ erp_get_invoice_details: { err: "yok" } });
    await page.getByTestId("invoice-row").first().click();
    await page.getByText("Genel Ticari Mal ve Hizmet Satışı").waitFor();
    // The failed read is said, above the document and outside its print.
    expect(await page.getByTestId("invoice-dialog").getByTestId("load-error").innerText()).toContain("Fatura kalemleri yüklenemedi: yok");
    expect(await page.getByTestId("invoice-line").innerText()).toContain("₺20,00");
    // No seller saved: no seller lines, never sample values or dashes.
    expect(await text(page, "invoice-seller")).toBe("İşletme bilgileri kayıtlı değil (Ayarlar > İşletme & Fiş Tasarımı).");
    await page.getByRole("button", { name: "Yevmiye", exact: true }).click();
    await page.getByRole("dialog", { name: "Genel Muhasebe Yevmiye Fişi" }).waitFor();
    // The page plans no posting: the book holds none for this invoice.
    expect(await text(page, "journal-entry-no")).toBe("Yevmiye kaydı yok");
    expect(await page.getByTestId("journal-line").count()).toBe(0);
    // No entry: nothing says the posting is balanced.
    expect(await text(page, "journal-badge")).not.toContain("Dengeli ✓");
    expect(await text(page, "journal-note")).not.toContain("Doğrulandı");
  });

  it("shows the entry's own lines, balanced only as the entry says", async () => {
    const page = await openInvoices();
    await page.getByTestId("invoice-row").nth(1).click();
    await page.getByRole("button", { name: "Yevmiye", exact: true }).click();
    await page.getByTestId("journal-line").first().waitFor();
    const rows = await page.getByTestId("journal-line").allInnerTexts();
    expect(rows[0]).toBe("153.01\tTicari Mallar\tMal girişi\t₺500,00\t-");
    expect(rows[1]).toBe("320.01\tSatıcılar\tALS202600000001 Fatura Kaydı\t-\t₺500,00");
    expect(await text(page, "journal-entry-no")).toBe("YEV-2026-000042");
    expect(await text(page, "journal-badge")).toBe("Borç - Alacak Dengeli ✓");

    await setAnswer(page, "erp_get_invoice_journal_entry", { ok: { ...ENTRY, is_balanced: false, total_credit: 40000 } });
    await page.getByRole("dialog").getByRole("button", { name: "Kapat" }).click();
    await page.getByTestId("invoice-row").nth(1).click();
    // The view starts on the document each time.
    await page.getByText("Fatura Belgesi").waitFor();
    await page.getByRole("button", { name: "Yevmiye", exact: true }).click();
    await expect.poll(() => text(page, "journal-badge")).toBe("Borç - Alacak Dengesiz");
    expect(await text(page, "journal-note")).toContain("Fark: ₺100,00");
  });

  it("approves a sale: the core's number and UUID, a notice that says it was approved here, the list reloaded", async () => {
    const page = await openInvoices({ erp_issue_gib_invoice: { ok: ISSUED, delayMs: 300 } });
    await page.getByTestId("invoice-row").first().click();
    const busy = await watchText(page, "Kesiliyor...");
    await page.getByRole("button", { name: "⚡ GİB Onayla" }).click();
    await page.getByRole("button", { name: "XML İndir" }).waitFor();
    expect(await busy()).toBe(true);
    expect(await text(page, "invoice-dialog-subtitle")).toBe("Fatura No: PLV2026000000001 • ETTN: 0A1B2C3D-0000-4000-8000-00000000ABCD");
    expect(await page.locator("[data-notice-type=success] .notice-title").innerText()).toBe("GİB e-Arşiv Fatura Kesildi!");
    const message = await page.locator("[data-notice-type=success] .notice-message").innerText();
    expect(message).toContain("PLV2026000000001 no'lu fatura");
    expect(message).toContain("yerelde onaylandı");
    expect(message).not.toContain("portalına işlendi");
    expect((await callsOf(page, "erp_issue_gib_invoice"))[0]!.args).toEqual({ invoiceId: SALE.id });
    expect((await callsOf(page, "erp_list_invoices")).length).toBe(2);

    await setAnswer(page, "erp_issue_gib_invoice", { err: "Fatura bulunamadı: x" });
    await page.getByRole("dialog").getByRole("button", { name: "Kapat" }).click();
    await page.getByTestId("invoice-row").first().click();
    await page.getByRole("button", { name: "⚡ GİB Onayla" }).click();
    await expect.poll(() => noticeText(page, "error")).toContain("Fatura bulunamadı: x");
    expect(await page.locator("[data-notice-type=error] .notice-title").innerText()).toBe("GİB Fatura Hatası");
  });

  it("downloads the core's UBL-TR document under the invoice's number", async () => {
    const page = await openInvoices({ erp_issue_gib_invoice: { ok: { ...ISSUED, invoice_id: "INV-2", invoice_no: "ALS/2026 01" } } });
    await page.getByTestId("invoice-row").nth(1).click();
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "XML İndir" }).click()]);
    expect(download.suggestedFilename()).toBe("ALS_2026_01_UBL_TR_1_2.xml");
    expect(readFileSync((await download.path())!, "utf8")).toBe(UBL);
  });

  it("prints under the invoice's title and puts the page's title back", async () => {
    const page = await openInvoices();
    await page.evaluate(() => {
      (window as unknown as { __printed: string[] }).__printed = [];
      window.print = () => (window as unknown as { __printed: string[] }).__printed.push(document.title);
    });
    const before = await page.title();
    await page.getByTestId("invoice-row").first().click();
    await page.getByRole("button", { name: "Yazdır" }).click();
    expect(await page.evaluate(() => (window as unknown as { __printed: string[] }).__printed)).toEqual(["Fatura_VRS202612345678"]);
    await expect.poll(() => page.title(), { timeout: 10_000 }).toBe(before);
  });
});

it("invoices past sales and says what happened each time", async () => {
  const page = await openInvoices();
  const cases: [FakeAnswer, string, string][] = [
    [{ ok: 3, delayMs: 300 }, "success", "3 adet geçmiş satış için resmi fatura"],
    [{ ok: 0 }, "info", "Tüm geçmiş satışlar zaten faturalandırılmış"],
    // Sales it could not invoice are named; the ones it did stand, so the list is read again.
    [
      { err: "Doğrulama Hatası: 2 geçmiş satış faturalandı; 1 satış faturalanamadı, sonraki çalıştırmada yeniden denenecek: R-9 (satış kalemi okunamadı)" },
      "error",
      "R-9 (satış kalemi okunamadı)",
    ],
  ];
  let reloads = 1;
  for (const [answer, type, message] of cases) {
    await setAnswer(page, "erp_sync_past_sales", answer);
    const busy = await watchText(page, "Faturalandırılıyor...");
    await page.getByRole("button", { name: "Geçmiş Satışları Faturalandır" }).click();
    await expect.poll(() => page.locator(`[data-notice-type=${type}]`).count()).toBe(1);
    expect(await busy()).toBe(true);
    expect(await noticeText(page, type)).toContain(message);
    reloads++;
    await expect.poll(async () => (await callsOf(page, "erp_list_invoices")).length).toBe(reloads);
  }
  expect(await page.locator("[data-notice-type=error] .notice-title").innerText()).toBe("Geçmiş Satış Senkronizasyon Hatası");
});
