// The products page's search box against the real core: quick key presses
// send only their last text, a word more than the cap of products share is
// counted as "1000+", and "%", "_" and "%50" find only the products whose
// text holds them.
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
  // 1 200 products sharing a word, and three whose names or codes hold the
  // characters a LIKE pattern would read as wildcards.
  execFileSync("sqlite3", [host.dbPath], {
    input: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199)
      INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at)
      SELECT 'as-' || i, 'SIMPLE', 'AS-' || printf('%04d', i), 'Arama Ürünü ' || printf('%04d', i), 'unit-adet', 1000, 1000, 2000, 0, 0, 1, 1800000000 + i FROM n;
      INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at) VALUES
        ('w-1', 'SIMPLE', 'IND-1', 'Gömlek %50 indirim', 'unit-adet', 1000, 1000, 2000, 0, 0, 1, 1700000000),
        ('w-2', 'SIMPLE', 'KOD_7', 'Kemer', 'unit-adet', 1000, 1000, 2000, 0, 0, 1, 1700000000),
        ('w-3', 'SIMPLE', 'P-50', 'Pantolon 50 beden', 'unit-adet', 1000, 1000, 2000, 0, 0, 1, 1700000000);`,
  });
});
afterAll(async () => {
  await host?.close();
});

async function open(): Promise<Page> {
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/inventory`);
  await page.getByTestId("product-row").first().waitFor();
  return page;
}

// The searches the page sent for rows.
const searchesSent = async (page: Page) =>
  (await bridgeCalls(page)).filter((c) => c.cmd === "erp_list_products" && typeof c.args.offset === "number" && typeof c.args.search === "string").map((c) => c.args);

it("quick key presses send their last text only, and a common word is counted up to the cap", async () => {
  const page = await open();
  await page.getByTestId("inventory-search").pressSequentially("arama ürünü", { delay: 15 });
  await expect.poll(async () => (await searchesSent(page)).length).toBe(1);
  await expect.poll(() => page.getByTestId("visible-count").textContent()).toBe("(1000+)");
  await page.waitForTimeout(400);
  const sent = await searchesSent(page);
  expect(sent).toHaveLength(1);
  expect(sent[0]).toMatchObject({ search: "arama ürünü", countCap: 1000, offset: 0 });
  // A narrower one is counted exactly.
  await page.getByTestId("inventory-search").fill("arama ürünü 011");
  await expect.poll(() => page.getByTestId("visible-count").textContent()).toBe("(10)");
  await page.context().close();
});

it("%, _ and %50 find only the products whose text holds them", async () => {
  const page = await open();
  const cases: Array<[string, string[]]> = [
    ["%", ["IND-1"]],
    ["_", ["KOD_7"]],
    ["%50", ["IND-1"]],
    ["d_7", ["KOD_7"]],
  ];
  for (const [text, codes] of cases) {
    const before = (await searchesSent(page)).length;
    await page.getByTestId("inventory-search").fill(text);
    await expect.poll(async () => (await searchesSent(page)).length, { message: text }).toBe(before + 1);
    const codesShown = async () => (await page.getByTestId("product-row").allInnerTexts()).map((r) => r.split("\t")[2]);
    await expect.poll(codesShown, { message: text }).toEqual(codes);
    expect(await page.getByTestId("visible-count").textContent(), text).toBe(`(${codes.length})`);
  }
  await page.context().close();
});
