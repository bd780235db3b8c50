// The reports page: against the real core on a month of fixtures, and with the
// bridge fake for the edge figures and failures.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { bridgeCalls, setAnswer } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { printedPdf } from "./support/pdf";
import { hostCall, hostSql, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { formatKurus, formatSignedKurus, minusMoney } from "../../src/lib/money";
import { browser } from "./support/shared-browser";

const STORE = {
  storeName: "Moda Butik Kadıköy",
  address: "Moda Cad. No: 7, İstanbul",
  taxOffice: "Kadıköy",
  taxNumber: "9876543210",
  phone: "0216 000 00 00",
  email: "",
};
const EMPTY_STORE = { storeName: " ", address: "", taxOffice: "", taxNumber: "", phone: "", email: "" };
const storage = (store: Record<string, string>) => signedIn({ pelvaro_store_settings: JSON.stringify(store) });


const text = (page: Page, testId: string) => page.getByTestId(testId).innerText();
const cardValue = (page: Page, name: string) => text(page, `card-${name}-value`);
const normalized = async (page: Page, testId: string) => (await text(page, testId)).replace(/\s+/g, " ").trim();

// Every figure the screen shows, in reading order.
async function screenFigures(page: Page) {
  return {
    sales: await cardValue(page, "sales"),
    purchases: await cardValue(page, "purchases"),
    purchasesNote: await page.getByTestId("card-purchases").getByText("Brüt Kâr Marjı:").innerText(),
    expenses: await cardValue(page, "expenses"),
    net: await cardValue(page, "net"),
    netBadge: await page.getByTestId("card-net").getByText(/^Net %/).innerText(),
    stock: await normalized(page, "panel-stock"),
    accounts: await normalized(page, "panel-accounts"),
    cash: await text(page, "panel-cash-value"),
    vat: await page.getByTestId("panel-vat").getByTestId("vat-value").allInnerTexts(),
  };
}

describe("against the real core", () => {
  let host: PageHost;
  let page: Page;
  beforeAll(async () => {
    host = await startPageHost(inject("distDir"));
    // The month: a product with stock at its minimum, a customer owing 1.500 TL,
    // a supplier owed 4.000 TL, a purchase invoice of 4.800 TL, a sales invoice
    // of 6.480 TL (10 % discount) and a 550 TL expense from the till.
    const productId = await hostCall<string>(host, "erp_create_product", {
      payload: { product_type: "SIMPLE", code: "GML-1", name: "Keten Gömlek", unit_id: "unit-adet", vat_rate: 2000, purchase_price: 45000, sale_price: 90000, min_stock_level: 5, barcodes: [], initial_stock: 3 },
    });
    await hostCall(host, "erp_create_account", { payload: { account_type: "CUSTOMER", code: "M-1", name: "Ada Butik", credit_limit: 0, initial_balance: 150000 } });
    await hostCall(host, "erp_create_account", { payload: { id: "acc-sup", account_type: "SUPPLIER", code: "T-1", name: "Ege Tekstil", credit_limit: 0, initial_balance: -400000 } });
    const now = Math.floor(Date.now() / 1000);
    const invoice = (invoice_type: string, invoice_no: string, quantity: number, unit_price: number, discount_rate: number) =>
      hostCall(host, "erp_save_invoice", {
        payload: { invoice_type, invoice_no, account_id: "acc-sup", warehouse_id: "", issue_date: now, items: [{ product_id: productId, quantity, unit_price, discount_rate, tax_rate: 2000 }] },
      });
    await invoice("PURCHASE", "A-1", 10, 48000, 0);
    await invoice("SALE", "S-1", 8, 90000, 1000);
    await hostCall(host, "erp_record_expense", { categoryId: "exp-kira", cashBankAccountId: "cb-01", amount: 55000, receiptNo: null, description: "Kira" });
    // The shop that issues the report, as saved in the core.
    await hostCall(host, "save_seller_identity", {
      identity: { legal_name: "Moda Butik Kadıköy", tax_number: "9876543210", tax_office: "Kadıköy", address: "Moda Cad. No: 7", district: "", city: "İstanbul", country: "Türkiye", phone: "0216 000 00 00", email: "", mersis_no: "" },
    });

    ({ page } = await openOnHost(browser, host, "/reports", storage(STORE)));
    await page.getByTestId("reports-page").waitFor();
  });
  afterAll(async () => {
    await host?.close();
  });

  it("shows the core's month figures with the derived profit, margins and VAT", async () => {
    expect(await hostCall(host, "erp_get_dashboard_metrics")).toEqual({
      total_products: 1,
      total_stock_quantity: 5,
      critical_stock_count: 1,
      total_stock_cost_kurus: 225000,
      total_customer_receivables_kurus: 150000,
      total_supplier_payables_kurus: 232000,
      total_cash_bank_kurus: -55000,
      monthly_sales_kurus: 648000,
      monthly_purchases_kurus: 480000,
      monthly_expenses_kurus: 55000,
      monthly_sales_vat_kurus: 108000,
      monthly_purchases_vat_kurus: 80000,
    });
    // Net sales VAT excluded, as the journal's 600 holds them; the cost of
    // the 8 sold at their purchase price, not the month's purchases.
    const fin = await hostCall<{ net_sales_kurus: number; cost_of_goods_sold_kurus: number; gross_profit_kurus: number; expenses_kurus: number; net_profit_kurus: number }>(host, "erp_get_month_financials");
    const [journal] = hostSql<{ sales: number }>(host, "SELECT SUM(credit) - SUM(debit) AS sales FROM journal_entry_lines WHERE account_code LIKE '600%'");
    const [cost] = hostSql<{ cost: number }>(host, "SELECT CAST(8 * purchase_price AS INTEGER) AS cost FROM products");
    expect(fin).toEqual({ net_sales_kurus: journal!.sales, cost_of_goods_sold_kurus: cost!.cost, gross_profit_kurus: journal!.sales - cost!.cost, expenses_kurus: 55000, net_profit_kurus: journal!.sales - cost!.cost - 55000 });
    expect(fin.net_sales_kurus).toBe(540000);
    await expect.poll(() => cardValue(page, "sales")).toBe(formatKurus(fin.net_sales_kurus));
    expect(await screenFigures(page)).toEqual({
      sales: "₺5.400,00",
      purchases: formatKurus(fin.cost_of_goods_sold_kurus),
      purchasesNote: `Brüt Kâr Marjı: %${(Math.round((fin.gross_profit_kurus * 1000) / fin.net_sales_kurus) / 10).toFixed(1).replace(".", ",")}`,
      expenses: "₺550,00",
      net: formatSignedKurus(fin.net_profit_kurus),
      netBadge: `Net %${(Math.round((fin.net_profit_kurus * 1000) / fin.net_sales_kurus) / 10).toFixed(1).replace(".", ",")}`,
      stock: "Stok & Envanter Değeri ₺2.250,00 Toplam 1 Kayıtlı Ürün Miktar: 5 1 ürün kritik stok seviyesinin altında!",
      accounts: "Cari Risk & Bakiye Dengesi Müşteri Alacağı: ₺1.500,00 Tedarikçi Borcu: ₺2.320,00 Net Fark: ₺-820,00",
      cash: "-₺550,00",
      vat: ["₺1.080,00", "₺800,00", "₺280,00"],
    });
  });

  it("the refresh button reads the figures again", async () => {
    await hostCall(host, "erp_record_expense", { categoryId: "exp-elektrik", cashBankAccountId: "cb-01", amount: 12345, receiptNo: null, description: null });
    await page.getByRole("button", { name: "Yenile" }).click();
    await expect.poll(() => cardValue(page, "expenses")).toBe("₺673,45");
    const fin = await hostCall<{ net_profit_kurus: number }>(host, "erp_get_month_financials");
    expect(await cardValue(page, "net")).toBe(formatSignedKurus(fin.net_profit_kurus));
  });

  it("the report prints only its printable region, on one A4 page", async () => {
    await page.getByRole("button", { name: "Mali Raporu Yazdır / PDF" }).click();
    const dialog = page.getByTestId("report-dialog");
    await dialog.locator("#printable-financial-report").waitFor();
    const pdf = await printedPdf(page);
    const fin = await hostCall<{ net_sales_kurus: number; cost_of_goods_sold_kurus: number; gross_profit_kurus: number; expenses_kurus: number; net_profit_kurus: number }>(host, "erp_get_month_financials");
    for (const present of [
      "FİNANSAL PERFORMANS RAPORU",
      "Moda Butik Kadıköy",
      "Moda Cad. No: 7, İstanbul",
      "Kadıköy Vergi Dairesi - VKN: 9876543210",
      "Tel: 0216 000 00 00",
      `Toplam Satış Hasılatı (Net Satışlar) 600 - Yurtiçi Satışlar ${formatKurus(fin.net_sales_kurus)} %100,0`,
      `Satılan Malın Maliyeti 621 - Satılan Ticari Mallar Maliyeti ${minusMoney(fin.cost_of_goods_sold_kurus)}`,
      `Brüt Satış Kârı / (Zararı) Brüt Faaliyet Hasılatı ${formatSignedKurus(fin.gross_profit_kurus)}`,
      `770 - Genel Yönetim ${minusMoney(fin.expenses_kurus)}`,
      `Net Bilanço Sonucu ${formatSignedKurus(fin.net_profit_kurus)}`,
      "Stok Değeri (1 Kalem, 5 Adet): ₺2.250,00",
      "Net Cari Fark (Alacak - Borç): ₺-820,00",
      "1 Ürün Kritik",
      "360 / 190 ₺280,00",
      "6102 Sayılı TTK ve 213 Sayılı Vergi Usul Kanunu ticari defter nizamı esas alınmıştır.",
      "Firma Kaşesi ve Yetkili İmza Sistem Doğrulamalıdır",
    ]) {
      expect(pdf.text).toContain(present);
    }
    for (const absent of ["Finansal Raporlar & Analiz", "Mali Raporu Yazdır", "Yazdır / PDF Kaydet", "A4 Yazdırma Önizleme", "Kasa & Nakit Varlıkları", "E-Posta"]) {
      expect(pdf.text).not.toContain(absent);
    }
    expect(pdf.pages).toBe(1);
    expect(pdf.lightness[0]).toBeGreaterThan(0.9);
    await dialog.getByRole("button", { name: "Kapat" }).click();
    await dialog.waitFor({ state: "detached" });
  }, 90_000);
});

describe("with the bridge fake", () => {
  const ZERO = {
    total_products: 0,
    total_stock_quantity: 0,
    critical_stock_count: 0,
    total_stock_cost_kurus: 0,
    total_customer_receivables_kurus: 0,
    total_supplier_payables_kurus: 0,
    total_cash_bank_kurus: 0,
    monthly_sales_kurus: 0,
    monthly_purchases_kurus: 0,
    monthly_expenses_kurus: 0,
    monthly_sales_vat_kurus: 0,
    monthly_purchases_vat_kurus: 0,
  };
  // No sales, input VAT above output VAT, payables above receivables, no critical stock.
  const QUIET_MONTH = {
    ...ZERO,
    total_products: 2,
    total_stock_quantity: 12.5,
    total_customer_receivables_kurus: 1000,
    total_supplier_payables_kurus: 251000,
    monthly_purchases_kurus: 5000,
    monthly_expenses_kurus: 700,
    monthly_sales_vat_kurus: 100,
    monthly_purchases_vat_kurus: 900,
  };

  const QUIET_FINANCIALS = { net_sales_kurus: 0, cost_of_goods_sold_kurus: 5000, gross_profit_kurus: -5000, expenses_kurus: 700, net_profit_kurus: -5700 };

  it("a month without sales: margins %0,0, no VAT owed, a negative net difference, no issuer while none is saved; a failed refresh keeps them", async () => {
    const { context, page } = await openApp(browser, {
      storage: storage(EMPTY_STORE),
      route: "/reports",
      fixtures: { erp_get_dashboard_metrics: { ok: QUIET_MONTH }, erp_get_month_financials: { ok: QUIET_FINANCIALS } },
      before: (c) => c.addInitScript(() => (window.print = () => ((window as unknown as { __printed: number }).__printed = ((window as unknown as { __printed?: number }).__printed ?? 0) + 1))),
    });
    await expect.poll(() => cardValue(page, "purchases")).toBe("₺50,00");
    expect(await screenFigures(page)).toMatchObject({
      sales: "₺0,00",
      purchasesNote: "Brüt Kâr Marjı: %0,0",
      net: "-₺57,00",
      netBadge: "Net %0,0",
      stock: "Stok & Envanter Değeri ₺0,00 Toplam 2 Kayıtlı Ürün Miktar: 12,5",
      accounts: "Cari Risk & Bakiye Dengesi Müşteri Alacağı: ₺10,00 Tedarikçi Borcu: ₺2.510,00 Net Fark: ₺-2.500,00",
      vat: ["₺1,00", "₺9,00", "₺0,00"],
    });
    expect(await page.getByTestId("critical-stock").count()).toBe(0);

    await page.getByRole("button", { name: "Mali Raporu Yazdır / PDF" }).click();
    const dialog = page.getByTestId("report-dialog");
    // No seller saved in the core: no issuer, never a stand-in.
    await dialog.getByTestId("report-income-table").waitFor();
    expect(await dialog.getByTestId("report-issuer").count()).toBe(0);
    expect(await dialog.innerText()).not.toContain("1111111111");
    const income = await dialog.getByTestId("report-income-table").locator("tbody tr td:last-child").allInnerTexts();
    expect(income).toEqual(["%100,0", "%0,0", "%0,0", "%0,0", "%0,0"]);
    expect(await normalized(page, "report-balance")).toContain("Kritik Stok Durumu: Stok Seviyesi Normal");
    await dialog.getByRole("button", { name: "Yazdır / PDF Kaydet" }).click();
    expect(await page.evaluate(() => (window as unknown as { __printed?: number }).__printed)).toBe(1);
    expect(await dialog.isVisible()).toBe(true);
    await dialog.getByRole("button", { name: "Kapat" }).click();

    // A failed refresh keeps the figures shown; a later one brings negative margins.
    await setAnswer(page, "erp_get_dashboard_metrics", { err: "Veritabanı meşgul" });
    await page.getByRole("button", { name: "Yenile" }).click();
    await expect.poll(async () => (await bridgeCalls(page)).filter((c) => c.cmd === "erp_get_dashboard_metrics").length).toBe(2);
    expect(await cardValue(page, "net")).toBe("-₺57,00");
    await setAnswer(page, "erp_get_dashboard_metrics", { ok: ZERO });
    await setAnswer(page, "erp_get_month_financials", { ok: { net_sales_kurus: 100000, cost_of_goods_sold_kurus: 125000, gross_profit_kurus: -25000, expenses_kurus: 0, net_profit_kurus: -25000 } });
    await page.getByRole("button", { name: "Yenile" }).click();
    await expect.poll(() => cardValue(page, "net")).toBe("-₺250,00");
    expect(await page.getByTestId("card-purchases").getByText("Brüt Kâr Marjı:").innerText()).toBe("Brüt Kâr Marjı: %-25,0");
    expect(await page.getByTestId("card-net").getByText(/^Net %/).innerText()).toBe("Net %-25,0");
    await context.close();
  });

  it("outside the desktop program shows zeros", async () => {
    const { context, page } = await openApp(browser, { plainBrowser: true, storage: storage(STORE), route: "/reports" });
    await page.getByTestId("reports-page").waitFor();
    expect(await screenFigures(page)).toMatchObject({ sales: "₺0,00", net: "+₺0,00", netBadge: "Net %0,0", cash: "₺0,00", vat: ["₺0,00", "₺0,00", "₺0,00"] });
    expect(await page.getByTestId("report-period").innerText()).toMatch(/^Dönem \((Ocak|Şubat|Mart|Nisan|Mayıs|Haziran|Temmuz|Ağustos|Eylül|Ekim|Kasım|Aralık) \d{4}\)$/);
    await context.close();
  });
});
