// The long lists against the real core: the invoice list and the products
// page are read a page at a time for their filters and search (scrolling
// reads the next pages), and a product saved in the products page shows in
// its row without the list being read again.
import { execFileSync } from "node:child_process";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { bridgeCalls } from "./support/bridge-fake";
import { newContext, seedStorage, signedIn } from "./support/browser";
import { installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 120_000 });

let host: PageHost;
beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
});
afterAll(async () => {
  await host?.close();
});

async function open(route: string): Promise<Page> {
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/${route}`);
  return page;
}

const callsOf = async (page: Page, cmd: string) => (await bridgeCalls(page)).filter((c) => c.cmd === cmd);
// The product list's reads of rows (the categories' counts ask for none).
const rowReads = async (page: Page) => (await callsOf(page, "erp_list_products")).filter((c) => typeof c.args.offset === "number" && c.args.limit !== 0);

it("the invoice list reads a page at a time for its type and search", async () => {
  // 450 invoices of one account: every third a purchase, the others sales, dated one a minute.
  execFileSync("sqlite3", [host.dbPath], {
    input: `INSERT INTO accounts (id, account_type, code, name, current_balance, is_active, created_at) VALUES ('acc-list', 'CUSTOMER', 'C-LIST', 'Liste Müşterisi', 0, 1, 0);
      WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 449)
      INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, discount_total, taxable_total, tax_total, net_total, status, created_at)
      SELECT 'li-' || i, CASE WHEN i % 3 = 0 THEN 'PURCHASE' ELSE 'SALE' END, 'BF-' || printf('%04d', i), 'acc-list', 'wh-01',
             1700000000 + i * 60, 1200, 0, 1000, 200, 1200, 'APPROVED', 1700000000 + i * 60 FROM n;`,
  });
  const page = await open("invoices");
  await page.getByTestId("invoice-row").first().waitFor();
  expect(await page.getByText("Fatura & Evrak Listesi (450 Kayıt)").count()).toBe(1);
  // Newest first; only the rows in view are drawn, from the first page alone.
  expect(await page.getByTestId("invoice-row").first().innerText()).toContain("BF-0449");
  expect(await page.getByTestId("invoice-row").count()).toBeLessThan(60);
  expect((await callsOf(page, "erp_list_invoices")).map((c) => c.args)).toEqual([{ limit: 200, offset: 0 }]);
  expect(await page.getByTestId("invoice-card-purchases").innerText()).toContain("150 Alış");

  // Scrolled to the end: the last page is read and its last row drawn.
  await page.getByTestId("invoice-scroller").evaluate((el) => (el.scrollTop = el.scrollHeight));
  await page.locator('[data-testid="invoice-row"]', { hasText: "BF-0000" }).waitFor();
  expect((await callsOf(page, "erp_list_invoices")).map((c) => c.args)).toContainEqual({ limit: 200, offset: 400 });

  await page.getByRole("button", { name: "Alış Faturaları (150)" }).click();
  await expect.poll(() => page.getByText("Fatura & Evrak Listesi (150 Kayıt)").count()).toBe(1);
  expect(await page.getByTestId("invoice-row").first().innerText()).toContain("ALIŞ FATURASI");
  await page.getByTestId("invoice-search").fill("bf-044");
  await expect.poll(() => page.getByText("Fatura & Evrak Listesi (3 Kayıt)").count()).toBe(1);
  expect(await page.getByTestId("invoice-row").allInnerTexts()).toHaveLength(3);
  await page.getByRole("button", { name: /^Tüm Evraklar/ }).click();
  await expect.poll(() => page.getByText("Fatura & Evrak Listesi (10 Kayıt)").count()).toBe(1);
  await page.context().close();
});

it("a product saved in the page shows in its row without the list being read again", async () => {
  const page = await open("inventory");
  await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor();
  await expect.poll(async () => (await rowReads(page)).length).toBe(1);
  await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
  await page.getByLabel("Stok Kodu (SKU)").fill("LST-001");
  await page.getByLabel("Ürün Adı").fill("Liste Ceketi");
  await page.getByRole("button", { name: "Ürün Kimliğini Kaydet" }).click();
  await page.locator('[data-testid="product-row"]', { hasText: "LST-001" }).waitFor();
  // The one read after the save is a page of the list for the saved code.
  const reads = (await rowReads(page)).map((c) => c.args);
  expect(reads).toHaveLength(2);
  expect(reads[1]).toMatchObject({ search: "LST-001", limit: 50, offset: 0 });
  await page.context().close();
});

it("the products page reads a page at a time for its category and search, and its counts from the core", async () => {
  // 450 products, newest last; every third in one category, one stored at %18.
  execFileSync("sqlite3", [host.dbPath], {
    input: `INSERT INTO categories (id, name) VALUES ('cat-list', 'Liste Kategorisi');
      WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 449)
      INSERT INTO products (id, product_type, code, name, category_id, unit_id, vat_rate, purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at)
      SELECT 'lp-' || i, 'SIMPLE', 'LP-' || printf('%04d', i), 'Sayfa Ürünü ' || printf('%04d', i), CASE WHEN i % 3 = 0 THEN 'cat-list' END, 'unit-adet',
             CASE WHEN i = 449 THEN 1800 ELSE 1000 END, 1000, 2000, 0, 0, 1, 1800000000 + i FROM n;`,
  });
  const page = await open("inventory");
  const rows = page.getByTestId("product-row");
  await rows.first().waitFor();
  // Newest first; only the rows in view are drawn, from the first page alone.
  expect(await rows.first().innerText()).toContain("LP-0449");
  expect(await rows.count()).toBeLessThan(60);
  expect((await rowReads(page)).map((c) => c.args)).toEqual([{ includeInactive: false, limit: 200, offset: 0 }]);
  const active = execFileSync("sqlite3", [host.dbPath, "SELECT COUNT(*) FROM products WHERE is_active = 1"], { encoding: "utf8" }).trim();
  await expect.poll(() => page.getByTestId("visible-count").textContent()).toBe(`(${active})`);
  await expect.poll(() => page.getByTestId("category-filter").locator("option", { hasText: "Liste Kategorisi" }).textContent()).toBe("Liste Kategorisi (150)");

  // Scrolled to the end: the last page is read and its last row drawn.
  await page.getByTestId("product-scroller").evaluate((el) => (el.scrollTop = el.scrollHeight));
  await page.locator('[data-testid="product-row"]', { hasText: "LP-0000" }).waitFor();
  expect((await rowReads(page)).map((c) => c.args)).toContainEqual({ includeInactive: false, limit: 200, offset: 400 });

  // The search and the category are the core's: folded, any case.
  await page.getByTestId("inventory-search").fill("SAYFA ÜRÜNÜ 044");
  await expect.poll(() => page.getByTestId("visible-count").textContent()).toBe("(10)");
  expect((await rowReads(page)).at(-1)!.args).toEqual({ includeInactive: false, search: "SAYFA ÜRÜNÜ 044", countCap: 1000, limit: 200, offset: 0 });
  await page.getByTestId("category-filter").selectOption("cat-list");
  await expect.poll(() => page.getByTestId("visible-count").textContent()).toBe("(3)");
  expect(await rows.allInnerTexts()).toHaveLength(3);
  await page.getByTestId("inventory-search").fill("");
  await expect.poll(() => page.getByTestId("visible-count").textContent()).toBe("(150)");

  // A product stored at a rate the shop no longer offers shows it in its form.
  await page.getByTestId("category-filter").selectOption("ALL");
  await page.locator('[data-testid="product-row"][data-id="lp-449"]').getByRole("button", { name: "Ürün Kimlik Kartını Düzenle" }).click();
  const select = page.locator('select[name="vatRate"]');
  await expect.poll(() => select.evaluate((el) => (el as HTMLSelectElement).selectedOptions[0]?.textContent)).toBe("%18");
  await page.context().close();
});
