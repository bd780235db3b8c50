// The invoice page against the real core (the test-only host): approval of a
// sales invoice, the core's UBL-TR download, the printed A4 document.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { launchBrowser, newContext, seedStorage, signedIn } from "./support/browser";
import { hostCall, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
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

function sql<T>(query: string): T[] {
  const out = execFileSync("sqlite3", ["-json", host.dbPath, query], { encoding: "utf8" });
  return out.trim() === "" ? [] : (JSON.parse(out) as T[]);
}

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
