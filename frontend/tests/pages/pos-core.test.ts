// The till against the real core (the test-only host): a draft that survives
// a reload, then a cash sale that lands in the database and on a printer.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { launchBrowser, newContext, seedStorage, signedIn } from "./support/browser";
import { LoopbackPrinter } from "./support/loopback-printer";
import { hostCall, hostSql, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";

const QUEUE = "Pelvaro_Fis";
vi.setConfig({ testTimeout: 90_000 });

let browser: Browser;
let host: PageHost;
const printer = new LoopbackPrinter();

beforeAll(async () => {
  const port = await printer.listen();
  [browser, host] = await Promise.all([launchBrowser(), startPageHost(inject("distDir"), { cupsQueues: { [QUEUE]: port } })]);
  for (const [code, name, barcode, price] of [
    ["URN-7001", "Keten Gömlek", "8690000070017", 45990],
    ["URN-7002", "Kot Pantolon", "8690000070024", 89900],
  ] as const) {
    await hostCall(host, "erp_create_product", {
      payload: {
        product_type: "SIMPLE",
        code,
        name,
        unit_id: "unit-adet",
        vat_rate: 1000,
        purchase_price: 20000,
        sale_price: price,
        min_stock_level: 0,
        barcodes: [barcode],
        initial_stock: 5,
      },
    });
  }
});
afterAll(async () => {
  await Promise.all([browser?.close(), host?.close(), printer.close()]);
});

const sql = <T>(query: string) => hostSql<T>(host, query);

async function enterCode(page: Page, code: string) {
  const lines = await page.getByTestId("cart-row").count();
  await page.getByTestId("barcode-input").fill(code);
  await page.getByTestId("barcode-input").press("Enter");
  await expect.poll(() => page.getByTestId("pos-status").textContent()).toContain("eklendi");
  await expect.poll(() => page.getByTestId("cart-row").count()).toBeGreaterThanOrEqual(lines);
}

it("a reload restores the draft; a scanned item paid in cash is recorded, the draft emptied and the receipt printed", async () => {
  const context = await newContext(browser);
  await seedStorage(context, signedIn({ pelvaro_store_settings: JSON.stringify({ printerName: QUEUE, storeName: "Moda Butik" }) }));
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/pos`);
  await page.getByTestId("barcode-input").waitFor();

  await enterCode(page, "8690000070017");
  await enterCode(page, "8690000070024");
  await page.locator("#global-discount-input").fill("12.5");
  await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺1.346,40");
  await expect
    .poll(() => sql<{ value: string }>("SELECT value FROM draft_cart_meta WHERE key = 'global_discount'").map((r) => String(r.value)))
    .toEqual(["1250"]);

  await page.reload();
  await page.getByTestId("draft-banner").waitFor();
  expect(await page.getByTestId("cart-name").allTextContents()).toEqual(["Keten Gömlek", "Kot Pantolon"]);
  expect(await page.locator("#global-discount-input").inputValue()).toBe("12,5");
  await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺1.346,40");

  await page.keyboard.press("F12");
  await expect.poll(() => page.getByTestId("cart-row").count()).toBe(0);
  await enterCode(page, "8690000070017");
  await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺459,90");
  await page.keyboard.press("F8");
  await expect.poll(() => page.getByTestId("pos-status").textContent(), { timeout: 15_000 }).toMatch(/^Fiş #K01\d{13} başarıyla kesildi\.$/);
  const receiptNo = /#(K01\d{13})/.exec((await page.getByTestId("pos-status").textContent()) ?? "")![1]!;

  const sales = sql<{ receipt_no: string; payment_method: string; total_gross: number }>(
    "SELECT receipt_no, payment_method, total_gross FROM sales",
  );
  expect(sales).toEqual([{ receipt_no: receiptNo, payment_method: "CASH", total_gross: 45990 }]);
  const items = sql<{ unit_price: number; quantity: number }>("SELECT unit_price, quantity FROM sale_items");
  expect(items).toEqual([{ unit_price: 45990, quantity: 1 }]);
  expect(await hostCall(host, "load_draft_cart")).toBeNull();
  await expect.poll(() => printer.received.includes(receiptNo), { timeout: 15_000 }).toBe(true);
  await context.close();
});
