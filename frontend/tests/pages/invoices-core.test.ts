// The invoice page against the real core (the test-only host): approval of a
// sales invoice, the core's UBL-TR download, the printed A4 document.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { launchBrowser, newContext, seedStorage, signedIn } from "./support/browser";
import { hostCall, hostSql, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
import { printedPdf } from "./support/pdf";

vi.setConfig({ testTimeout: 120_000 });

// A name with every character XML must escape.
const CUSTOMER = `Ayşe & "Kızı" <Tekstil> 'Ltd'`;

let browser: Browser;
let host: PageHost;
let customerId: string;
let productId: string;

beforeAll(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startPageHost(inject("distDir"))]);
  customerId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "CUSTOMER", code: "", name: CUSTOMER, tax_office: "Kadıköy", tax_number: "12345678901", phone: null, email: null, address: "Moda Cad. 5", credit_limit: 0 },
  });
  productId = await hostCall<string>(host, "erp_create_product", {
    payload: { product_type: "SIMPLE", code: "URN-8001", name: "Yün Kazak", unit_id: "unit-adet", vat_rate: 2000, purchase_price: 30000, sale_price: 60000, min_stock_level: 0, barcodes: ["8690000080011"], initial_stock: 10 },
  });
});
afterAll(async () => {
  await Promise.all([browser?.close(), host?.close()]);
});

const sql = <T>(query: string) => hostSql<T>(host, query);

async function openPage(): Promise<Page> {
  const context = await newContext(browser);
  await seedStorage(context, signedIn({ pelvaro_store_settings: JSON.stringify({ storeName: "Moda Butik Kadıköy" }) }));
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/invoices`);
  return page;
}

it("approves a sales invoice, downloads the core's well-formed UBL-TR and prints only the document", async () => {
  await hostCall(host, "erp_save_invoice", {
    payload: {
      invoice_type: "SALE", invoice_no: "VRS202600001234", account_id: customerId, warehouse_id: "wh-01", issue_date: Math.floor(Date.now() / 1000),
      due_date: null, notes: null,
      items: [{ product_id: productId, variant_id: null, quantity: 2, unit_price: 60000, discount_rate: 0, tax_rate: 2000, title_snapshot: "Yün Kazak", code_snapshot: "URN-8001", barcode_snapshot: null }],
    },
  });
  const page = await openPage();
  await page.getByTestId("invoice-row").first().click();
  await page.getByTestId("invoice-line").first().waitFor();
  expect(await page.getByTestId("invoice-words").innerText()).toBe("#Yalnız Bin İki Yüz Türk Lirasıdır#");

  // Printed: the document alone, on one white A4 page.
  const pdf = await printedPdf(page);
  expect(pdf.pages).toBe(1);
  expect(pdf.text).toContain("SATIŞ FATURASI");
  expect(pdf.text).toContain("Moda Butik Kadıköy");
  expect(pdf.text).toContain("ÖDENECEK TOPLAM: ₺1.200,00");
  for (const hidden of ["Fatura & Evrak Listesi", "Alış & Satış Faturaları", "Fatura Belgesi", "GİB Onayla", "Yazdır"]) expect(pdf.text).not.toContain(hidden);
  expect(pdf.lightness[0]).toBeGreaterThan(0.9);

  await page.getByRole("button", { name: "⚡ GİB Onayla" }).click();
  await page.getByRole("button", { name: "XML İndir" }).waitFor({ timeout: 30_000 });
  const [row] = sql<{ gib_status: string; invoice_no: string; gib_uuid: string }>("SELECT gib_status, invoice_no, gib_uuid FROM invoices");
  expect(row!.gib_status).toBe("APPROVED");
  expect(row!.invoice_no).toMatch(/^PLV\d{13}$/);
  expect(await page.getByTestId("invoice-dialog-subtitle").innerText()).toBe(`Fatura No: ${row!.invoice_no} • ETTN: ${row!.gib_uuid.toUpperCase()}`);
  expect(sql("SELECT id FROM journal_entries WHERE reference_id = (SELECT id FROM invoices)")).toHaveLength(1);

  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "XML İndir" }).click()]);
  expect(download.suggestedFilename()).toBe(`${row!.invoice_no}_UBL_TR_1_2.xml`);
  const file = (await download.path())!;
  execFileSync("xmllint", ["--noout", file]);
  const xml = readFileSync(file, "utf8");
  expect(xml).toContain("Ayşe &amp; &quot;Kızı&quot; &lt;Tekstil&gt; &apos;Ltd&apos;");
  expect(xml).toContain(`<cbc:UUID>${row!.gib_uuid}</cbc:UUID>`);
  // Downloading again posted nothing more.
  expect(sql("SELECT id FROM journal_entries WHERE reference_id = (SELECT id FROM invoices)")).toHaveLength(1);
});

it("saves a purchase invoice whose new-product line creates the product, its stock, the invoice and its lines", async () => {
  const supplierId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "SUPPLIER", code: "", name: "Kumaş Tedarik A.Ş.", tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0 },
  });
  const page = await openPage();
  await expect.poll(async () => (await page.getByTestId("invoice-row").count()) > 0).toBe(true);
  await page.getByRole("button", { name: "Yeni Alış Faturası" }).click();
  await expect.poll(() => page.getByTestId("form-account").inputValue()).toBe(supplierId);
  await page.getByTestId("form-warehouse").selectOption("wh-02");
  await page.getByRole("button", { name: "+ Yeni Ürün Ekle" }).click();
  // Only the new product's line.
  await page.getByRole("button", { name: "Satırı Sil" }).first().click();
  await page.getByTestId("new-name").fill("Pamuk Şal");
  await page.getByTestId("new-barcode").fill("8690000090012");
  await page.getByTestId("new-code").fill("URN-9001");
  await page.getByTestId("line-quantity").fill("4");
  await page.getByTestId("line-price").fill("120");
  await page.getByRole("button", { name: "Faturayı Onayla & Kaydet" }).click();
  await page.getByTestId("invoice-form").waitFor({ state: "detached", timeout: 30_000 });
  expect(await page.locator("[data-notice-type=success] .notice-message").last().innerText()).toContain("1 yeni ürün ürün kataloğuna eklendi.");

  const [product] = sql<{ id: string; product_type: string; purchase_price: number; sale_price: number }>(
    "SELECT id, product_type, purchase_price, sale_price FROM products WHERE code = 'URN-9001'",
  );
  expect(product).toMatchObject({ product_type: "GOODS", purchase_price: 12000, sale_price: 16200 });
  expect(sql("SELECT barcode FROM barcodes WHERE variant_id = '" + product!.id + "'")).toEqual([{ barcode: "8690000090012" }]);
  expect(sql("SELECT quantity FROM warehouse_stocks WHERE product_id = '" + product!.id + "' AND warehouse_id = 'wh-02'")).toEqual([{ quantity: 4 }]);
  const [invoice] = sql<{ id: string; invoice_type: string; net_total: number; account_id: string }>(
    "SELECT id, invoice_type, net_total, account_id FROM invoices WHERE invoice_type = 'PURCHASE'",
  );
  expect(invoice).toMatchObject({ invoice_type: "PURCHASE", net_total: 48000, account_id: supplierId });
  expect(sql(`SELECT product_id, quantity, unit_price, name_snapshot FROM invoice_items WHERE invoice_id = '${invoice!.id}'`)).toEqual([
    { product_id: product!.id, quantity: 4, unit_price: 12000, name_snapshot: "Pamuk Şal" },
  ]);
  // The list shows it after the save.
  await expect.poll(() => page.getByTestId("invoice-row").count()).toBe(2);
});
