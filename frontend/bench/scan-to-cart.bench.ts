// Scan to priced cart on screen, with 100 000 products in the catalog,
// against the bare commands behind it (lookup_barcode + calculate_cart over
// the same bridge) in the same run. Prints both and their ratio.
//
//   PELVARO_PAGE_HOST=../build/tests/pelvaro-page-host npm run bench:pages
//   (PELVARO_BENCH_PRODUCTS and PELVARO_BENCH_SCANS change the sizes)
import type { Page } from "playwright-core";
import { afterAll, beforeAll, it } from "vitest";
import { inject } from "vitest";
import { launchBrowser, newContext, seedStorage, signedIn } from "../tests/pages/support/browser";
import { hostCall, installHostAdapter, type PageHost, startPageHost } from "../tests/pages/support/page-host";

const PRODUCTS = Number(process.env.PELVARO_BENCH_PRODUCTS ?? 100_000);
const SCANS = Number(process.env.PELVARO_BENCH_SCANS ?? 40);
const LINES_PER_CART = 10;
const barcodeOf = (i: number) => `86${String(i).padStart(11, "0")}`;

let host: PageHost;
let browser: Awaited<ReturnType<typeof launchBrowser>>;

beforeAll(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startPageHost(inject("distDir"))]);
  const chunk = 5_000;
  for (let start = 0; start < PRODUCTS; start += chunk) {
    const products = [];
    for (let i = start; i < Math.min(PRODUCTS, start + chunk); i++) {
      products.push({
        product_type: "SIMPLE",
        code: `BNC-${i}`,
        name: `Ürün ${i}`,
        unit_id: "unit-adet",
        vat_rate: i % 3 === 0 ? 2000 : 1000,
        purchase_price: 1000,
        sale_price: 1000 + (i % 997) * 7,
        min_stock_level: 0,
        barcodes: [barcodeOf(i)],
        initial_stock: 1000,
      });
    }
    await hostCall(host, "erp_bulk_create_products", { products });
  }
});
afterAll(async () => {
  await Promise.all([browser?.close(), host?.close()]);
});

// One scan inside the page: a burst 5 ms a key and Enter, then the time until
// the amount due on screen changes (the core's totals for the new line).
function scanOnce(page: Page, code: string): Promise<number> {
  return page.evaluate(
    (text) =>
      new Promise<number>((resolve) => {
        const net = document.querySelector('[data-testid="net-total"]')!;
        const before = net.textContent;
        const target = document.activeElement ?? document.body;
        const fire = (c: string) => target.dispatchEvent(new KeyboardEvent("keydown", { code: c, bubbles: true, cancelable: true }));
        let at = performance.now();
        for (const ch of text) {
          fire(`Digit${ch}`);
          at += 5;
          while (performance.now() < at) {
            // the scanner's pace
          }
        }
        const start = performance.now();
        const seen = new MutationObserver(() => {
          if (net.textContent !== before) {
            seen.disconnect();
            resolve(performance.now() - start);
          }
        });
        seen.observe(net, { characterData: true, childList: true, subtree: true });
        fire("Enter");
      }),
    code,
  );
}

// The same work without the page: look the code up, then price the cart
// with the line added, each a bridge call as the page makes it.
function bareOnce(page: Page, code: string, lines: unknown[]): Promise<{ ms: number; lines: unknown[] }> {
  return page.evaluate(
    async ([text, current]) => {
      const post = (cmd: string, args: unknown) =>
        (window.webkit!.messageHandlers!.pelvaro!.postMessage as (m: unknown) => Promise<{ ok: Record<string, unknown> }>)({ cmd, args });
      const start = performance.now();
      const found = (await post("lookup_barcode", { barcode: text })).ok;
      const next = [
        ...current,
        {
          line_id: `L-${current.length}`,
          variant_id: found.variant_id,
          sku: found.sku,
          product_name: found.product_name,
          unit_price: found.sale_price,
          quantity: 1,
          tax_rate: found.tax_rate,
          line_discount: 0,
        },
      ];
      await post("calculate_cart", { lines: next, globalDiscount: 0 });
      return { ms: performance.now() - start, lines: next };
    },
    [code, lines] as const,
  );
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)]!;
};

it(`scan to priced cart with ${PRODUCTS} products`, async () => {
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  const page = await context.newPage();
  const listed = page.waitForEvent("requestfinished", {
    predicate: (r) => r.url().endsWith("/__bridge") && (r.postData() ?? "").includes('"erp_list_products"'),
    timeout: 600_000,
  });
  await page.goto(`${host.url}/#/pos`);
  await page.getByTestId("barcode-input").waitFor();
  await listed;

  const ours: number[] = [];
  const bare: number[] = [];
  let bareLines: unknown[] = [];
  for (let n = 0; n < SCANS; n++) {
    if (n % LINES_PER_CART === 0) {
      await page.keyboard.press("F12");
      await page.getByTestId("cart-row").first().waitFor({ state: "detached" });
      bareLines = [];
    }
    const i = Math.floor(((n + 1) * PRODUCTS) / (SCANS + 1));
    await page.getByTestId("barcode-input").focus();
    // Each measurement starts on a quiet bridge: the page's draft save and
    // display snapshot of the scan before have been answered.
    await page.waitForTimeout(250);
    ours.push(await scanOnce(page, barcodeOf(i)));
    await page.waitForTimeout(250);
    const b = await bareOnce(page, barcodeOf(i), bareLines);
    bare.push(b.ms);
    bareLines = b.lines;
  }
  const a = median(ours);
  const b = median(bare);
  console.log(
    `scan → priced cart, ${PRODUCTS} products, ${SCANS} scans: page ${a.toFixed(2)} ms median, ` +
      `bare lookup_barcode + calculate_cart ${b.toFixed(2)} ms median, ratio ${(a / b).toFixed(2)}×`,
  );
  await context.close();
});
