// The first paint of the two long lists at two sizes in one run: the
// products page at 100 000 products against 10 000, and the invoice page at
// 50 000 invoices against 5 000, each size on its own page host, the sides
// taking turns (which side goes first alternates round by round). A round
// opens the page in a fresh browser context and times it from the start of
// the navigation until the list's first rows are drawn.
// Goal (a missed one fails the run): a first paint at the large size costs
// at most 1.5× one at the small size (medians), for each list.
//
//   PELVARO_PAGE_HOST=../build/tests/pelvaro-page-host npm run bench:pages -- bench/list-paint.bench.ts
//   (PELVARO_BENCH_ROUNDS changes the number of rounds; PELVARO_BENCH_SCALE
//   divides the four sizes, for a quick look)
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import { launchBrowser, newContext, seedStorage, signedIn } from "../tests/pages/support/browser";
import { installHostAdapter, type PageHost, startPageHost } from "../tests/pages/support/page-host";
import { seedInvoicesSql, seedProductsSql } from "./support/seed-sql";

const ROUNDS = Number(process.env.PELVARO_BENCH_ROUNDS ?? 7);
const SCALE = Number(process.env.PELVARO_BENCH_SCALE ?? 1);
const GOAL = 1.5;

interface List {
  what: string;
  route: string;
  // The first row of the list is drawn.
  drawn: string;
  sizes: [number, number];
  seed: (host: PageHost, count: number) => void;
}

const LISTS: List[] = [
  { what: "products", route: "inventory", drawn: '[data-testid="product-row"]', sizes: [10_000 / SCALE, 100_000 / SCALE], seed: seedProductsSql },
  { what: "invoices", route: "invoices", drawn: '[data-testid="invoice-row"]', sizes: [5_000 / SCALE, 50_000 / SCALE], seed: seedInvoicesSql },
];

interface Side {
  list: List;
  count: number;
  host: PageHost;
  paints: number[];
}

let browser: Browser;
const sides: Side[] = [];

beforeAll(async () => {
  browser = await launchBrowser();
  for (const list of LISTS) {
    for (const count of list.sizes) {
      const host = await startPageHost(inject("distDir"));
      const t0 = performance.now();
      list.seed(host, count);
      console.log(`${list.what}: ${count} seeded in ${((performance.now() - t0) / 1000).toFixed(1)} s`);
      sides.push({ list, count, host, paints: [] });
    }
  }
});
afterAll(async () => {
  await browser?.close();
  await Promise.all(sides.map((s) => s.host.close()));
});

async function opened(side: Side): Promise<{ page: Page; ms: number }> {
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, side.host);
  const page = await context.newPage();
  // The page's own clock, from the start of its navigation to the first row.
  await page.goto(`${side.host.url}/#/${side.list.route}`);
  await page.locator(side.list.drawn).first().waitFor({ timeout: 600_000 });
  const ms = await page.evaluate(() => performance.now());
  return { page, ms };
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)]!;
};

it("first paint of the product and invoice lists, large against small", async () => {
  // One unmeasured opening each, so that both hosts start warm.
  for (const side of sides) await (await opened(side)).page.context().close();
  for (let r = 0; r < ROUNDS; r++) {
    for (const list of LISTS) {
      const pair = sides.filter((s) => s.list === list);
      for (const side of r % 2 === 0 ? pair : [...pair].reverse()) {
        const { page, ms } = await opened(side);
        side.paints.push(ms);
        await page.context().close();
      }
    }
  }
  const lines: string[] = [`list first paint, ${ROUNDS} rounds per size (medians):`];
  const ratios: [string, number][] = [];
  for (const list of LISTS) {
    const [small, big] = sides.filter((s) => s.list === list) as [Side, Side];
    const ratio = median(big.paints) / median(small.paints);
    ratios.push([list.what, ratio]);
    lines.push(`  ${list.what}: ${small.count} ${median(small.paints).toFixed(0)} ms, ${big.count} ${median(big.paints).toFixed(0)} ms, ${ratio.toFixed(2)}× (goal ≤ ${GOAL}×)`);
  }
  console.log(lines.join("\n"));
  for (const [what, ratio] of ratios) expect(ratio, `${what}: first paint, large against small`).toBeLessThanOrEqual(GOAL);
});
