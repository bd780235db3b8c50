// The inventory page's search at two catalog sizes in one run: 100 000
// products against 1 000, each on its own page host, the sides taking turns
// key press by key press (which side goes first alternates round by round).
// A round types one search text key by key into the page's search box and
// takes it back with Backspace; each key press is timed from the browser's
// beforeinput until the page has drawn its answer: the search is the core's,
// so until the core's first page for the box's text has come back and the
// task after it (where the list's rows and counts are committed, with the
// layout forced there) has run.
// Goal (a missed one fails the run): a key press at the large size costs at
// most 1.2× one at the small size (medians).
//
//   PELVARO_PAGE_HOST=../build/tests/pelvaro-page-host npm run bench:pages -- bench/inventory-search.bench.ts
//   (PELVARO_BENCH_PRODUCTS, PELVARO_BENCH_BASE_PRODUCTS, PELVARO_BENCH_ROUNDS
//   change the sizes)
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import { launchBrowser, newContext, seedStorage, signedIn } from "../tests/pages/support/browser";
import { installHostAdapter, type PageHost, startPageHost } from "../tests/pages/support/page-host";
import { seedCatalog } from "./support/catalog";

const LARGE = Number(process.env.PELVARO_BENCH_PRODUCTS ?? 100_000);
const SMALL = Number(process.env.PELVARO_BENCH_BASE_PRODUCTS ?? 1_000);
const ROUNDS = Number(process.env.PELVARO_BENCH_ROUNDS ?? 12);
const GOAL = 1.2;
const NAMES = ["Keten Gömlek", "Pamuk Tişört", "Kadife Ceket", "Yün Kazak", "İpek Şal", "Deri Kemer", "Kot Pantolon", "Şifon Bluz", "Triko Hırka", "Poplin Elbise"];
// One text a round, each beginning with a letter of its own (the first is
// the warm-up's); more rounds than texts take them again.
const SEARCHES = ["kazak 3", "pantolon 1", "ceket 2", "yün 4", "ipek 5", "deri 6", "şifon 7", "triko 8", "gömlek 9", "elbise 1", "bluz 2", "hırka 3", "3 1"];

interface Side {
  products: number;
  host: PageHost;
  page: Page;
  keys: number[];
  // The key presses that start from an empty box.
  firstKeys: number[];
}

let browser: Awaited<ReturnType<typeof launchBrowser>>;
const sides: Side[] = [];

const catalogProduct = (i: number) => ({
  product_type: "SIMPLE",
  code: `INV-${i}`,
  name: `${NAMES[i % NAMES.length]} ${i}`,
  unit_id: "unit-adet",
  vat_rate: i % 3 === 0 ? 2000 : 1000,
  purchase_price: 1000 + (i % 13) * 50,
  sale_price: 1000 + (i % 997) * 7,
  min_stock_level: i % 7,
  barcodes: [`86${String(i).padStart(11, "0")}`],
  initial_stock: i % 40,
});

async function openInventory(host: PageHost, count: number): Promise<Page> {
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  // Each first page of the list the core answers, with its search and the
  // time its answer came.
  await context.addInitScript(() => {
    const w = window as unknown as {
      __listAnswers: { search: string; at: number }[];
      webkit: { messageHandlers: { pelvaro: { postMessage(m: { cmd: string; args?: Record<string, unknown> }): Promise<unknown> } } };
    };
    w.__listAnswers = [];
    const handler = w.webkit.messageHandlers.pelvaro;
    const send = handler.postMessage.bind(handler);
    handler.postMessage = (m) => {
      const answer = send(m);
      if (m.cmd === "erp_list_products" && m.args?.offset === 0 && m.args?.limit !== 0) {
        const search = String(m.args?.search ?? "");
        void answer.then(() => w.__listAnswers.push({ search, at: performance.now() }));
      }
      return answer;
    };
  });
  const page = await context.newPage();
  await page.goto(`${host.url}/#/inventory`);
  await page.getByTestId("visible-count").getByText(`(${count})`, { exact: true }).waitFor({ timeout: 600_000 });
  await page.getByTestId("inventory-search").focus();
  return page;
}

beforeAll(async () => {
  browser = await launchBrowser();
  for (const products of [SMALL, LARGE]) {
    const host = await startPageHost(inject("distDir"));
    await seedCatalog(host, products, catalogProduct);
    const page = await openInventory(host, products);
    sides.push({ products, host, page, keys: [], firstKeys: [] });
  }
});
afterAll(async () => {
  await browser?.close();
  await Promise.all(sides.map((s) => s.host.close()));
});

// One key press: the time from its beforeinput until the core's first page
// for the box's new text has come back, the task after it has run (the
// page's answer is committed by then) and the layout of the answer is done.
async function keyOnce(page: Page, press: () => Promise<void>): Promise<number> {
  const seen = page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        let start = 0;
        const answers = (window as unknown as { __listAnswers: { search: string; at: number }[] }).__listAnswers;
        window.addEventListener("beforeinput", () => (start = performance.now()), { capture: true, once: true });
        window.addEventListener(
          "input",
          () => {
            const text = (document.querySelector('[data-testid="inventory-search"]') as HTMLInputElement).value.trim();
            const drawn = () =>
              setTimeout(() => {
                document.querySelector('[data-testid="product-table"]')!.getBoundingClientRect();
                void document.body.offsetHeight;
                resolve(performance.now() - start);
              }, 0);
            const wait = () => (answers.some((a) => a.search === text && a.at >= start) ? drawn() : setTimeout(wait, 1));
            wait();
          },
          { capture: true, once: true },
        );
      }),
  );
  // The listeners are in place once the evaluation has started running.
  await page.evaluate(() => 0);
  await press();
  const ms = await seen;
  // The next key press starts on a quiet page.
  await page.waitForTimeout(60);
  return ms;
}

// One key press on each side in turn (the order given), so that both sides
// meet the same load of the machine.
async function pressOnBoth(order: Side[], press: (page: Page) => Promise<void>, measured: boolean, first: boolean) {
  for (const side of order) {
    const ms = await keyOnce(side.page, () => press(side.page));
    if (!measured) continue;
    side.keys.push(ms);
    if (first) side.firstKeys.push(ms);
  }
}

// A round: one search text typed key by key and taken back with Backspace.
async function round(order: Side[], text: string, measured: boolean) {
  for (let n = 0; n < text.length; n++) await pressOnBoth(order, (page) => page.keyboard.type(text[n]!), measured, n === 0);
  for (const side of order) {
    const held = await side.page.getByTestId("inventory-search").inputValue();
    if (held !== text) throw new Error(`the search box holds "${held}", not "${text}"`);
  }
  for (let n = text.length; n > 0; n--) await pressOnBoth(order, (page) => page.keyboard.press("Backspace"), measured, false);
  for (const side of order) await side.page.getByTestId("visible-count").getByText(`(${side.products})`, { exact: true }).waitFor();
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)]!;
};
const highest = (xs: number[]) => Math.max(...xs);

it(`inventory search at ${LARGE} against ${SMALL} products: one key press`, async () => {
  // One round unmeasured, so that both pages start warm.
  await round(sides, SEARCHES[0]!, false);
  for (let r = 0; r < ROUNDS; r++) await round(r % 2 === 0 ? sides : [...sides].reverse(), SEARCHES[1 + (r % (SEARCHES.length - 1))]!, true);
  const [small, large] = sides as [Side, Side];
  const ratio = median(large.keys) / median(small.keys);
  const firstRatio = median(large.firstKeys) / median(small.firstKeys);
  const line = (s: Side) =>
    `  ${s.products} products: key press ${median(s.keys).toFixed(2)} ms (highest ${highest(s.keys).toFixed(2)} ms), first key into an empty box ${median(s.firstKeys).toFixed(2)} ms`;
  console.log(
    [
      `inventory search, ${small.keys.length} key presses per size in ${ROUNDS} rounds (medians):`,
      line(small),
      line(large),
      `  ${LARGE}/${SMALL}: key press ${ratio.toFixed(2)}× (goal ≤ ${GOAL}×), first key ${firstRatio.toFixed(2)}×`,
    ].join("\n"),
  );
  expect(ratio, "a search key press, large against small catalog").toBeLessThanOrEqual(GOAL);
});
