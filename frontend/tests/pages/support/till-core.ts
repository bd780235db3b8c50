// The till on the test-only host, driven as a cashier drives it: a till
// opened at an empty cart (or another tab of the same till), scans waited
// for until their row is priced, and the line the status shows.
import type { BrowserContext, CDPSession, Page } from "playwright-core";
import { expect } from "vitest";
import { newContext, seedStorage, signedIn } from "./browser";
import { hostCall, installHostAdapter, type PageHost } from "./page-host";
import { browser } from "./shared-browser";
import { scannerBurst } from "./till-keys";

export interface TillOptions {
  // Another tab of a till already open in this context.
  context?: BrowserContext;
  // Stored settings of the till (its printer, its register code).
  settings?: Record<string, unknown>;
  viewport?: { width: number; height: number };
}

export async function openTill(host: PageHost, o: TillOptions = {}): Promise<{ context: BrowserContext; page: Page; cdp: CDPSession }> {
  const ctx = o.context ?? (await newContext(browser));
  if (!o.context) {
    // Each cashier's case starts at an empty till.
    await hostCall(host, "clear_draft_cart");
    await seedStorage(ctx, signedIn(o.settings ? { pelvaro_store_settings: JSON.stringify(o.settings) } : {}));
    await installHostAdapter(ctx, host);
  }
  const page = await ctx.newPage();
  await page.setViewportSize(o.viewport ?? { width: 1366, height: 768 });
  await page.goto(`${host.url}/#/pos`);
  await page.locator('[data-testid="pos-page"][data-draft-loaded="true"]').waitFor();
  const cdp = await ctx.newCDPSession(page);
  return { context: ctx, page, cdp };
}

export const status = (page: Page) => page.getByTestId("pos-status").textContent();
export const rows = (page: Page) => page.getByTestId("cart-row");
export const names = (page: Page) => page.getByTestId("cart-name").allTextContents();
const quantities = async (page: Page) => (await page.getByTestId("cart-quantity").allTextContents()).map(Number).reduce((a, b) => a + b, 0);

// A scan, waited for until its row is priced (the totals match the cart).
export async function scan(page: Page, cdp: CDPSession, barcode: string) {
  const before = await rows(page).count();
  const q = await quantities(page);
  await scannerBurst(cdp, barcode);
  await expect.poll(() => quantities(page), { timeout: 15_000 }).toBe(q + 1);
  expect(await rows(page).count()).toBeGreaterThanOrEqual(before);
  await priced(page);
}

// The totals shown are the cart's own: neither greyed nor on their way.
export async function priced(page: Page) {
  await expect.poll(() => page.getByTestId("net-total").getAttribute("data-stale")).toBeNull();
  await expect.poll(() => page.getByTestId("net-total").getAttribute("data-pending")).toBeNull();
}

export const saleDone = (page: Page, register = "K01") =>
  expect.poll(() => status(page), { timeout: 20_000 }).toMatch(new RegExp(`Fiş #${register}\\d{13}`));
