// The till at two catalog sizes in one run: 100 000 products against 1 000,
// each on its own page host, the sides taking turns round by round. For each
// size it measures
//   - scan → priced row: a scanner burst, from its Enter reaching the page
//     until the amount due on screen changes (the core's totals for the new
//     line), and beside it the bare commands behind it (lookup_barcode +
//     calculate_cart, back to back over the page's own bridge, on the same
//     page while it is idle and no keys are on their way: the stricter
//     baseline, since a scan's calls share the browser with the burst), and
//     for reference the same calls sent at the Enter of an identical burst
//     kept from the page (what the burst's delivery alone costs them);
//   - F8 → ready: the F8 key until the till is ready for the next cart (the
//     sale said recorded, the cart empty, the barcode field focused);
//   - the till's name search, after the rounds: from the text entering the
//     search field until the rows found for it are drawn (the 120 ms typing
//     pause included), and beside it the bare search command on the idle
//     page; printed, no goal.
//   - the longest task of the page's main thread from the till's first
//     drawing on (the product rows' arrival, every scan, sale and the
//     reading after it), and apart from it in the name searches, from the
//     browser's long-task records.
// Goals (a missed one fails the run): the large catalog costs at most 1.2×
// the small one for both, scan → row at most 1.5× the bare commands, and no
// task holds the main thread longer than 100 ms on either side.
//
//   PELVARO_PAGE_HOST=../build/tests/pelvaro-page-host npm run bench:pages
//   (PELVARO_BENCH_PRODUCTS, PELVARO_BENCH_BASE_PRODUCTS, PELVARO_BENCH_ROUNDS
//   change the sizes)
import type { CDPSession, Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import { launchBrowser, newContext, seedStorage, signedIn } from "../tests/pages/support/browser";
import { installHostAdapter, type PageHost, startPageHost } from "../tests/pages/support/page-host";
import { scannerBurst } from "../tests/pages/support/till-keys";
import { seedCatalog } from "./support/catalog";

const LARGE = Number(process.env.PELVARO_BENCH_PRODUCTS ?? 100_000);
const SMALL = Number(process.env.PELVARO_BENCH_BASE_PRODUCTS ?? 1_000);
const ROUNDS = Number(process.env.PELVARO_BENCH_ROUNDS ?? 8);
const SCANS_PER_ROUND = 4;
const SIZE_GOAL = 1.2;
const BARE_GOAL = 1.5;
const STALL_GOAL_MS = 100;
const barcodeOf = (i: number) => `86${String(i).padStart(11, "0")}`;

interface Side {
  products: number;
  host: PageHost;
  page: Page;
  cdp: CDPSession;
  scan: number[];
  bare: number[];
  burstBare: number[];
  completion: number[];
  search: number[];
  bareSearch: number[];
  longestTask: number;
  longestSearchTask: number;
}

// What the bench adds to each page (before the page's own scripts).
interface BenchWindow {
  // When the last Enter, and the last key of any kind, reached the page,
  // before any of the page's handlers.
  __enterAt: number;
  __keyAt: number;
  // The till's name search as the page asks it, alone.
  __bareSearch: (text: string) => Promise<number>;
  // The bare commands: look the code up, then price the lines with it added.
  __bareCalls: (code: string, lines: unknown[]) => Promise<{ ms: number; lines: unknown[] }>;
  // Set: the next burst is kept from the page and its Enter sends the bare
  // commands for these lines instead; their answer lands in __burstAnswer.
  __hideBurst: { lines: unknown[]; code: string[] } | null;
  __burstAnswer: Promise<{ ms: number; lines: unknown[] }> | null;
  // The longest main-thread task seen since __longest was last set to 0.
  __longest: number;
}

let browser: Awaited<ReturnType<typeof launchBrowser>>;
const sides: Side[] = [];

const catalogProduct = (i: number) => ({
  product_type: "SIMPLE",
  code: `BNC-${i}`,
  name: `Ürün ${i}`,
  unit_id: "unit-adet",
  vat_rate: i % 3 === 0 ? 2000 : 1000,
  purchase_price: 1000,
  sale_price: 1000 + (i % 997) * 7,
  min_stock_level: 0,
  barcodes: [barcodeOf(i)],
  initial_stock: 100_000,
});

async function openTill(host: PageHost): Promise<Page> {
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  // In place before the page's scripts, so ahead of all the page's own
  // handlers: the time each Enter reaches the page (a scan's time holds all
  // the page does with it), and the bare commands, sent on request from a
  // burst's Enter that the page never sees.
  await context.addInitScript(() => {
    const w = window as unknown as BenchWindow;
    w.__longest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) w.__longest = Math.max(w.__longest, e.duration);
    }).observe({ type: "longtask", buffered: true });
  });
  await context.addInitScript(() => {
    const w = window as unknown as BenchWindow;
    w.__hideBurst = null;
    w.__burstAnswer = null;
    w.__bareCalls = async (code, current) => {
      const post = (cmd: string, args: unknown) =>
        (window.webkit!.messageHandlers!.pelvaro!.postMessage as (m: unknown) => Promise<{ ok: Record<string, unknown> }>)({ cmd, args });
      const start = performance.now();
      const found = (await post("lookup_barcode", { barcode: code })).ok;
      const lines = [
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
      await post("calculate_cart", { lines, globalDiscount: 0 });
      return { ms: performance.now() - start, lines };
    };
    w.__bareSearch = async (text) => {
      const post = window.webkit!.messageHandlers!.pelvaro!.postMessage as (m: unknown) => Promise<unknown>;
      const start = performance.now();
      await post({ cmd: "erp_list_products", args: { search: text, limit: 35 } });
      return performance.now() - start;
    };
    window.addEventListener(
      "keydown",
      (e) => {
        w.__keyAt = performance.now();
        if (e.code === "Enter") w.__enterAt = w.__keyAt;
        const hide = w.__hideBurst;
        if (!hide) return;
        // As with a scan in the barcode field, the burst's keys reach the
        // field, and the field is emptied at the Enter.
        e.stopImmediatePropagation();
        if (e.code !== "Enter") {
          if (e.key.length === 1) hide.code.push(e.key);
          return;
        }
        e.preventDefault();
        w.__hideBurst = null;
        w.__burstAnswer = w.__bareCalls(hide.code.join(""), hide.lines);
        const field = document.activeElement;
        if (field instanceof HTMLInputElement && field.value !== "") {
          field.value = "";
          field.dispatchEvent(new Event("input", { bubbles: true }));
        }
      },
      true,
    );
  });
  const page = await context.newPage();
  const listed = page.waitForEvent("requestfinished", {
    predicate: (r) => r.url().endsWith("/__bridge") && (r.postData() ?? "").includes('"erp_list_products"'),
    timeout: 600_000,
  });
  await page.goto(`${host.url}/#/pos`);
  await page.getByTestId("barcode-input").waitFor();
  // From the till's first drawing on: what arrives after it counts.
  await page.evaluate(() => {
    (window as unknown as BenchWindow).__longest = 0;
  });
  await listed;
  await page.waitForTimeout(500);
  return page;
}

beforeAll(async () => {
  browser = await launchBrowser();
  for (const products of [SMALL, LARGE]) {
    const host = await startPageHost(inject("distDir"));
    await seedCatalog(host, products, catalogProduct);
    const page = await openTill(host);
    sides.push({ products, host, page, cdp: await page.context().newCDPSession(page), scan: [], bare: [], burstBare: [], completion: [], search: [], bareSearch: [], longestTask: 0, longestSearchTask: 0 });
  }
});
afterAll(async () => {
  await browser?.close();
  await Promise.all(sides.map((s) => s.host.close()));
});

// One scan: a scanner's burst through the DevTools protocol, each key
// stamped 8 ms after the one before as a device's keys are (a busy page
// cannot split it), then the time from the Enter reaching the page (before
// the page's own handlers) until the amount due on screen changes.
async function scanOnce(page: Page, cdp: CDPSession, code: string): Promise<number> {
  const seen = page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const net = document.querySelector('[data-testid="net-total"]')!;
        const before = net.textContent;
        const watch = new MutationObserver(() => {
          if (net.textContent !== before) {
            watch.disconnect();
            resolve(performance.now() - (window as unknown as BenchWindow).__enterAt);
          }
        });
        watch.observe(net, { characterData: true, childList: true, subtree: true });
      }),
  );
  // The listener is in place once the evaluation has started running.
  await page.evaluate(() => 0);
  await scannerBurst(cdp, code);
  return seen;
}

// The same work without the page: look the code up, then price the cart
// with the line added, each a bridge call as the page makes it, on the idle
// page.
function bareOnce(page: Page, code: string, lines: unknown[]): Promise<{ ms: number; lines: unknown[] }> {
  return page.evaluate(([text, current]) => (window as unknown as BenchWindow).__bareCalls(text, current), [code, lines] as const);
}

// The same bare commands, sent at the Enter of the same scanner burst that
// the page is kept from seeing: what the burst's delivery alone costs the
// two calls. Printed beside the others; the goal is against the idle ones.
async function burstBareOnce(page: Page, cdp: CDPSession, code: string, lines: unknown[]): Promise<{ ms: number; lines: unknown[] }> {
  await page.evaluate((current) => {
    (window as unknown as BenchWindow).__hideBurst = { lines: current, code: [] };
  }, lines);
  await scannerBurst(cdp, code);
  return page.evaluate(async () => {
    const w = window as unknown as BenchWindow;
    while (!w.__burstAnswer) await new Promise((r) => setTimeout(r, 5));
    const answer = await w.__burstAnswer;
    w.__burstAnswer = null;
    return answer;
  });
}

// F8 until the till is ready for the next cart: the status line says the
// sale is recorded, no line is left and the barcode field has the focus (or
// rests with its drawn caret).
function completeOnce(page: Page): Promise<number> {
  return page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const status = document.querySelector('[data-testid="pos-status"]')!;
        const ready = () => {
          const field = document.querySelector<HTMLInputElement>('[data-testid="barcode-input"]');
          return (
            /başarıyla kesildi/.test(status.textContent ?? "") &&
            !document.querySelector('[data-testid="cart-row"]') &&
            field !== null &&
            (document.activeElement === field || field.dataset.resting !== undefined)
          );
        };
        const check = () => {
          if (!ready()) return;
          seen.disconnect();
          document.removeEventListener("focusin", check);
          resolve(performance.now() - start);
        };
        const seen = new MutationObserver(check);
        seen.observe(document.body, { characterData: true, childList: true, subtree: true, attributes: true });
        document.addEventListener("focusin", check);
        const start = performance.now();
        window.dispatchEvent(new KeyboardEvent("keydown", { code: "F8", key: "F8", bubbles: true, cancelable: true }));
      }),
  );
}

// The till's name search: F1, then the text put into the search field in
// one input (as a paste would), and the time from that input until the rows
// found for the text are drawn; F1 again back to the barcode field.
async function searchOnce(page: Page, text: string): Promise<number> {
  await page.keyboard.press("F1");
  await page.getByTestId("search-input").waitFor();
  const drawn = page.waitForFunction(
    (t) => {
      const list = document.querySelector('[data-testid="search-list"]');
      if (list?.getAttribute("data-found-for") !== t || !list.querySelector('[data-testid="search-entry"]')) return false;
      return performance.now() - (window as unknown as BenchWindow).__keyAt;
    },
    text,
    { polling: "raf", timeout: 60_000 },
  );
  await page.evaluate((t) => {
    const field = document.querySelector<HTMLInputElement>('[data-testid="search-input"]')!;
    field.focus();
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, t);
    (window as unknown as BenchWindow).__keyAt = performance.now();
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
  const ms = Number(await (await drawn).jsonValue());
  await page.keyboard.press("F1");
  await page.getByTestId("barcode-input").waitFor();
  return ms;
}

async function round(side: Side, r: number) {
  const { page, cdp, products } = side;
  let bareLines: unknown[] = [];
  let burstLines: unknown[] = [];
  for (let n = 0; n < SCANS_PER_ROUND; n++) {
    // The same spread of codes on both sides: the i-th of every size.
    const i = Math.floor(((r * SCANS_PER_ROUND + n + 1) * products) / (ROUNDS * SCANS_PER_ROUND + 1));
    await page.getByTestId("barcode-input").focus();
    // Each measurement starts on a quiet bridge: the draft save and display
    // snapshot of the scan before have been answered.
    await page.waitForTimeout(200);
    side.scan.push(await scanOnce(page, cdp, barcodeOf(i)));
    await page.waitForTimeout(200);
    const b = await bareOnce(page, barcodeOf(i), bareLines);
    side.bare.push(b.ms);
    bareLines = b.lines;
    await page.waitForTimeout(200);
    const bb = await burstBareOnce(page, cdp, barcodeOf(i), burstLines);
    side.burstBare.push(bb.ms);
    burstLines = bb.lines;
  }
  await page.waitForTimeout(200);
  side.completion.push(await completeOnce(page));
  // A receipt that could not print asks to try again: no.
  await page.waitForTimeout(200);
  if (await page.getByRole("alertdialog").count()) await page.keyboard.press("Escape");
  await page.getByTestId("cart-row").first().waitFor({ state: "detached" });
}

// Name searches after the rounds, the same spread of names on both sides.
async function searches(side: Side) {
  const { page, products } = side;
  for (let r = 0; r < ROUNDS; r++) {
    const text = `ürün ${Math.floor(((r + 1) * products) / (ROUNDS + 1))}`;
    await page.waitForTimeout(200);
    side.search.push(await searchOnce(page, text));
    await page.waitForTimeout(200);
    side.bareSearch.push(await page.evaluate((t) => (window as unknown as BenchWindow).__bareSearch(t), text));
  }
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)]!;
};

it(`till at ${LARGE} against ${SMALL} products: scan → row, F8 → ready and the name search`, async () => {
  for (let r = 0; r < ROUNDS; r++) {
    const order = r % 2 === 0 ? sides : [...sides].reverse();
    for (const side of order) await round(side, r);
  }
  for (const side of sides) {
    // The reading after the last sale included.
    await side.page.waitForTimeout(500);
    side.longestTask = await side.page.evaluate(() => {
      const w = window as unknown as BenchWindow;
      const longest = w.__longest;
      w.__longest = 0;
      return longest;
    });
  }
  for (const side of sides) {
    await searches(side);
    await side.page.waitForTimeout(500);
    side.longestSearchTask = await side.page.evaluate(() => (window as unknown as BenchWindow).__longest);
  }
  const [small, large] = sides as [Side, Side];
  const m = (s: Side) => ({
    scan: median(s.scan),
    bare: median(s.bare),
    burstBare: median(s.burstBare),
    completion: median(s.completion),
    search: median(s.search),
    bareSearch: median(s.bareSearch),
  });
  const a = m(small);
  const b = m(large);
  const ratios = {
    scan: b.scan / a.scan,
    completion: b.completion / a.completion,
    scanVsBareSmall: a.scan / a.bare,
    scanVsBareLarge: b.scan / b.bare,
  };
  console.log(
    [
      `till, ${ROUNDS} rounds of ${SCANS_PER_ROUND} scans and one sale, then ${ROUNDS} name searches, per size (medians):`,
      `  ${SMALL} products: scan → row ${a.scan.toFixed(2)} ms, bare ${a.bare.toFixed(2)} ms (at a burst's Enter ${a.burstBare.toFixed(2)} ms), F8 → ready ${a.completion.toFixed(2)} ms`,
      `  ${LARGE} products: scan → row ${b.scan.toFixed(2)} ms, bare ${b.bare.toFixed(2)} ms (at a burst's Enter ${b.burstBare.toFixed(2)} ms), F8 → ready ${b.completion.toFixed(2)} ms`,
      `  ${LARGE}/${SMALL}: scan → row ${ratios.scan.toFixed(2)}× (goal ≤ ${SIZE_GOAL}×), F8 → ready ${ratios.completion.toFixed(2)}× (goal ≤ ${SIZE_GOAL}×)`,
      `  name search, text → rows (120 ms typing pause included): ${a.search.toFixed(2)} ms at ${SMALL}, ${b.search.toFixed(2)} ms at ${LARGE}; the bare command ${a.bareSearch.toFixed(2)} ms and ${b.bareSearch.toFixed(2)} ms (no goal)`,
      `  scan → row against bare: ${ratios.scanVsBareSmall.toFixed(2)}× at ${SMALL}, ${ratios.scanVsBareLarge.toFixed(2)}× at ${LARGE} (goal ≤ ${BARE_GOAL}×)`,
      `  scan → row against bare at a burst's Enter: ${(a.scan / a.burstBare).toFixed(2)}× at ${SMALL}, ${(b.scan / b.burstBare).toFixed(2)}× at ${LARGE} (no goal)`,
      `  longest main-thread task: ${small.longestTask.toFixed(0)} ms at ${SMALL}, ${large.longestTask.toFixed(0)} ms at ${LARGE} (goal ≤ ${STALL_GOAL_MS} ms); in the name searches ${small.longestSearchTask.toFixed(0)} ms and ${large.longestSearchTask.toFixed(0)} ms`,
    ].join("\n"),
  );
  expect.soft(ratios.scan, "scan → row, large against small catalog").toBeLessThanOrEqual(SIZE_GOAL);
  expect.soft(ratios.completion, "F8 → ready, large against small catalog").toBeLessThanOrEqual(SIZE_GOAL);
  expect.soft(ratios.scanVsBareSmall, "scan → row against the bare commands (small)").toBeLessThanOrEqual(BARE_GOAL);
  expect.soft(ratios.scanVsBareLarge, "scan → row against the bare commands (large)").toBeLessThanOrEqual(BARE_GOAL);
  expect.soft(small.longestTask, `longest main-thread task at ${SMALL}`).toBeLessThanOrEqual(STALL_GOAL_MS);
  expect.soft(large.longestTask, `longest main-thread task at ${LARGE}`).toBeLessThanOrEqual(STALL_GOAL_MS);
  expect.soft(small.longestSearchTask, `longest main-thread task in the name searches at ${SMALL}`).toBeLessThanOrEqual(STALL_GOAL_MS);
  expect.soft(large.longestSearchTask, `longest main-thread task in the name searches at ${LARGE}`).toBeLessThanOrEqual(STALL_GOAL_MS);
});
