// A shop that has chosen no receipt printer, against the real core (the
// test-only host): a day of fifty sales by scanner and F8 goes through with
// no dialog, nothing sent to a printer, and every sale recorded once.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { newContext, seedStorage, signedIn } from "./support/browser";
import { hostCall, hostSql, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { browser } from "./support/shared-browser";
import { scannerBurst, throttleCpu } from "./support/till-keys";

vi.setConfig({ testTimeout: 300_000 });

const PRODUCTS = [
  ["URN-9001", "Keten Gömlek", "8690000090015", 45990],
  ["URN-9002", "Kot Pantolon", "8690000090022", 89900],
] as const;

let host: PageHost;
beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
  for (const [code, name, barcode, price] of PRODUCTS) {
    await hostCall(host, "erp_create_product", productPayload({ code, name, vat_rate: 1000, purchase_price: 20000, sale_price: price, barcodes: [barcode], initial_stock: 500 }));
  }
});
afterAll(async () => {
  await host?.close();
});

const calls = (page: Page) =>
  page.evaluate(() => (window as unknown as { __bridgeFake: { calls: { cmd: string }[] } }).__bridgeFake.calls.map((c) => c.cmd));

it("fifty sales with no printer configured: no dialog, no print, every sale recorded", async () => {
  const context = await newContext(browser);
  // A shop whose settings were saved without ever choosing a printer.
  await seedStorage(context, signedIn({ pelvaro_store_settings: JSON.stringify({ storeName: "Moda Butik" }) }));
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/pos`);
  await page.getByTestId("barcode-input").waitFor();
  await page.getByTestId("barcode-input").focus();
  const cdp = await throttleCpu(page, 1);
  const dialogs = page.locator('[role="dialog"], [role="alertdialog"]');

  for (let n = 1; n <= 50; n++) {
    const [, , barcode] = PRODUCTS[n % 2]!;
    await scannerBurst(cdp, barcode);
    await expect.poll(() => page.getByTestId("cart-row").count()).toBe(1);
    await page.keyboard.press("F8");
    await expect
      .poll(() => hostSql<{ n: number }>(host, "SELECT COUNT(*) AS n FROM sales")[0]!.n, { timeout: 20_000 })
      .toBe(n);
    await expect.poll(() => page.getByTestId("cart-row").count()).toBe(0);
    expect(await dialogs.count(), `a dialog after sale ${n}`).toBe(0);
  }

  expect(await page.getByText("yazdırılamadı").count()).toBe(0);
  expect((await calls(page)).filter((c) => c === "print_receipt")).toEqual([]);
  const sold = hostSql<{ n: number; lines: number }>(host, "SELECT COUNT(*) AS n, (SELECT COUNT(*) FROM sale_items) AS lines FROM sales")[0]!;
  expect(sold).toEqual({ n: 50, lines: 50 });
  await context.close();
});
