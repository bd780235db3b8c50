// Saving costs in proportion to its rows, against the real core (the
// test-only host): a purchase invoice whose lines are all new products and
// an import of a supplier's file, each at three sizes. Goal (a missed one
// fails the run): the time a row of the largest takes is within twice that
// of the smallest (a ratio, never an absolute time).
//
//   PELVARO_PAGE_HOST=../build/tests/pelvaro-page-host npm run bench:pages -- save-cost
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import { launchBrowser, signedIn } from "../tests/pages/support/browser";
import { hostCall, hostSql, openOnHost, type PageHost, startPageHost } from "../tests/pages/support/page-host";

let browser: Awaited<ReturnType<typeof launchBrowser>>;
let host: PageHost;
let supplierId: string;
beforeAll(async () => {
  browser = await launchBrowser();
  host = await startPageHost(inject("distDir"));
  supplierId = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "SUPPLIER", code: "CAR-COST", name: "Toptan Tekstil", tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0 },
  });
});
afterAll(async () => {
  await host?.close();
  await browser?.close();
});

const count = (sql: string) => hostSql<{ n: number }>(host, sql)[0]!.n;

async function open(route: string, heading: string | RegExp): Promise<Page> {
  const { page } = await openOnHost(browser, host, route, signedIn());
  await page.getByRole("heading", { level: 1, name: heading }).first().waitFor();
  return page;
}

// Milliseconds a row for a purchase invoice of n new products, from the
// press to the closed form.
async function invoiceOf(n: number, tag: string): Promise<number> {
  const page = await open("/invoices", /Fatura/);
  await page.getByRole("button", { name: "Yeni Alış Faturası" }).click();
  const form = page.getByTestId("invoice-form");
  await page.getByTestId("form-account").selectOption(supplierId);
  await page.getByTestId("form-invoice-no").fill(`ALS-COST-${tag}`);
  await form.getByRole("button", { name: /Toplu Ürün Girişi/ }).click();
  const lines = Array.from({ length: n }, (_, i) => `Maliyet Ürünü ${tag}-${i}\t2\t100,00\t180,00`).join("\n");
  await page.getByTestId("bulk-entry").getByRole("button", { name: "Excel'den Yapıştır" }).click();
  await page.getByTestId("bulk-paste").fill(lines);
  await page.getByRole("button", { name: "Ayrıştır ve Tabloya Aktar" }).click();
  await page.getByRole("button", { name: `Faturaya Aktar (${n} Kalem)` }).click();
  // The form's opening line is replaced by the pasted ones, or kept beside them.
  await expect.poll(() => form.getByTestId("form-line").count()).toBeGreaterThanOrEqual(n);
  const started = Date.now();
  await form.getByRole("button", { name: "Faturayı Onayla & Kaydet" }).click();
  await form.waitFor({ state: "detached", timeout: 300_000 });
  const took = Date.now() - started;
  expect(count(`SELECT COUNT(*) AS n FROM invoice_items i JOIN invoices v ON v.id = i.invoice_id WHERE v.invoice_no = 'ALS-COST-${tag}'`)).toBeGreaterThanOrEqual(n);
  await page.context().close();
  return took / n;
}

// Milliseconds a row for an import of n rows from a csv file, from the
// press to the saved message.
async function importOf(n: number, tag: string): Promise<number> {
  const page = await open("/inventory", "Depo & Stok Yönetimi");
  await page.getByRole("button", { name: "Excel / AI" }).click();
  const dialog = page.getByTestId("import-dialog");
  await dialog.getByTestId("ai-switch").uncheck();
  const rows = Array.from({ length: n }, (_, i) => `IMP-${tag}-${i};İthal Ürün ${tag} ${i};${String(8690000000000 + Number(tag) * 100000 + i)};120,50;4;2`);
  const text = ["Stok Kodu;Ürün Adı;Barkod;Satış Fiyatı;Stok Miktarı;Kritik Stok", ...rows].join("\n");
  await dialog.getByTestId("import-file").setInputFiles({ name: `liste-${tag}.csv`, mimeType: "text/csv", buffer: Buffer.from(text, "utf8") });
  const save = dialog.getByRole("button", { name: `${n} Ürünü Sisteme Kaydet` });
  await save.waitFor();
  const started = Date.now();
  await save.click();
  await expect.poll(() => count(`SELECT COUNT(*) AS n FROM products WHERE code LIKE 'IMP-${tag}-%'`), { timeout: 300_000, interval: 200 }).toBe(n);
  await expect.poll(() => dialog.count(), { timeout: 300_000 }).toBe(0);
  const took = Date.now() - started;
  await page.context().close();
  return took / n;
}

it("a purchase invoice of 100, 250 and 1 000 new lines: the time a line takes stays flat", async () => {
  const perLine = [await invoiceOf(100, "100"), await invoiceOf(250, "250"), await invoiceOf(1000, "1000")];
  expect(perLine[2]! / perLine[0]!, `ms a line: ${perLine.map((t) => t.toFixed(1)).join(", ")}`).toBeLessThan(2);
});

it("an import of 500, 1 000 and 5 000 rows: the time a row takes stays flat", async () => {
  const perRow = [await importOf(500, "1"), await importOf(1000, "2"), await importOf(5000, "3")];
  expect(perRow[2]! / perRow[0]!, `ms a row: ${perRow.map((t) => t.toFixed(2)).join(", ")}`).toBeLessThan(2);
});
