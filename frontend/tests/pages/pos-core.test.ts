// The till against the real core (the test-only host): a draft that survives
// a reload, then a cash sale that lands in the database and on a printer.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { newContext, seedStorage, signedIn } from "./support/browser";
import { LoopbackPrinter } from "./support/loopback-printer";
import { hostCall, hostSql, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { browser } from "./support/shared-browser";
import { openTill, rows, scan } from "./support/till-core";
import { focused, scannerBurst, tabTo, throttleCpu } from "./support/till-keys";

const QUEUE = "Pelvaro_Fis";
vi.setConfig({ testTimeout: 90_000 });

let host: PageHost;
const printer = new LoopbackPrinter();
let printerPort = 0;

beforeAll(async () => {
  const port = await printer.listen();
  printerPort = port;
  host = await startPageHost(inject("distDir"), { cupsQueues: { [QUEUE]: port } });
  for (const [code, name, barcode, price] of [
    ["URN-7001", "Keten Gömlek", "8690000070017", 45990],
    ["URN-7002", "Kot Pantolon", "8690000070024", 89900],
  ] as const) {
    await hostCall(host, "erp_create_product", productPayload({ code, name, vat_rate: 1000, purchase_price: 20000, sale_price: price, barcodes: [barcode], initial_stock: 5 }));
  }
});
afterAll(async () => {
  await Promise.all([host?.close(), printer.close()]);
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

it("a printer that stops answering: the sale stands, the till says the receipt did not print, and it comes out only when asked, once", async () => {
  const { context, page, cdp } = await openTill(host, { settings: { printerName: QUEUE, storeName: "Moda Butik" } });
  await printer.close();
  const before = printer.received.length;
  await scan(page, cdp, "8690000070024");
  await page.keyboard.press("F8");
  await expect.poll(() => page.getByTestId("pos-status").textContent(), { timeout: 15_000 }).toMatch(/^Fiş #K01\d{13} başarıyla kesildi\.$/);
  const receiptNo = /#(K01\d{13})/.exec((await page.getByTestId("pos-status").textContent()) ?? "")![1]!;
  // The next customer can be served while the printer is asked.
  expect(await rows(page).count()).toBe(0);
  const failure = page.getByTestId("print-failure");
  await failure.waitFor({ timeout: 20_000 });
  expect(await failure.textContent()).toContain(`Fiş #${receiptNo}`);
  expect(await failure.textContent()).toContain("5 saniye içinde basmadı; bekleyen iş iptal edildi");
  // Switched on again: the stale receipt does not come out by itself.
  await printer.listen(printerPort);
  await page.waitForTimeout(3_000);
  expect(printer.received.length).toBe(before);
  await failure.getByRole("button", { name: "Tekrar Yazdır" }).click();
  await expect.poll(() => failure.count(), { timeout: 20_000 }).toBe(0);
  expect(printer.received.subarray(before).includes(receiptNo)).toBe(true);
  const once = printer.received.length;
  await page.waitForTimeout(2_000);
  expect(printer.received.length).toBe(once);
  await context.close();
});

// A cashier's day at a slow machine: thirty carts in a row by keyboard only,
// the page's processor slowed 4×. Every sale lands once, the draft follows
// every cart and is gone after its sale, every scan lands whole in the cart
// (also one made while the discount field has the focus), and the stock of
// every line falls by what was sold. One sale's answer is lost on the way
// back; its retry records nothing more.
it("thirty carts by keyboard on a slowed machine: one sale each, the draft kept and cleared, stock falls by what was sold", async () => {
  const SIMPLE = [
    ["URN-8001", "Pamuk Tişört", "8690000080011", 19990],
    ["URN-8002", "Kanvas Ceket", "8690000080028", 129900],
    ["URN-8003", "Yün Atkı", "8690000080035", 24950],
  ] as const;
  for (const [code, name, barcode, price] of SIMPLE) {
    await hostCall(host, "erp_create_product", {
      payload: { product_type: "SIMPLE", code, name, unit_id: "unit-adet", vat_rate: 1000, purchase_price: 10000, sale_price: price, min_stock_level: 0, barcodes: [barcode], initial_stock: 1000 },
    });
  }
  const VARIANT = { barcode: "8690000080042", sku: "GML-8004-M" };
  sql(`INSERT INTO product_templates (id, model_code, name, base_price, tax_rate, attributes, created_at)
         VALUES ('tpl-8004', 'GML-8004', 'Poplin Gömlek', 54990, 1000, '["Beden"]', 1);
       INSERT INTO product_variants (id, template_id, sku, attribute_values, stock_quantity, created_at)
         VALUES ('var-8004-m', 'tpl-8004', '${VARIANT.sku}', '{"Beden":"M"}', 100, 1);
       INSERT INTO barcodes (barcode, variant_id, created_at) VALUES ('${VARIANT.barcode}', 'var-8004-m', 1);
       INSERT INTO accounts (id, account_type, code, name, credit_limit, current_balance, is_active, created_at) VALUES
         ('acc-day-1', 'CUSTOMER', 'CAR-8001', 'Ayşe Veresiye', 100000000, 0, 1, 1),
         ('acc-day-2', 'CUSTOMER', 'CAR-8002', 'Limitli Selim', 10000, 0, 1, 1);`);
  const codes = [...SIMPLE.map((p) => p[2]), VARIANT.barcode];
  const stockOf = async () =>
    Object.fromEntries(await Promise.all(codes.map(async (c) => [c, (await hostCall<{ stock_quantity: number }>(host, "lookup_barcode", { barcode: c })).stock_quantity] as const)));
  const stockBefore = await stockOf();
  const sold: Record<string, number> = Object.fromEntries(codes.map((c) => [c, 0]));
  const salesBefore = sql<{ n: number }>("SELECT COUNT(*) AS n FROM sales")[0]!.n;

  const context = await newContext(browser);
  await seedStorage(context, signedIn({ pelvaro_store_settings: JSON.stringify({ printerName: QUEUE, storeName: "Moda Butik" }) }));
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(`${host.url}/#/pos`);
  await page.getByTestId("barcode-input").waitFor();
  const cdp = await throttleCpu(page, 4);

  const status = () => page.getByTestId("pos-status").textContent();
  const quantities = async () => (await page.getByTestId("cart-quantity").allTextContents()).map(Number);
  const cartSkus = () => page.getByTestId("cart-sku").allTextContents();
  const scan = async (barcode: string) => {
    const before = (await quantities()).reduce((a, b) => a + b, 0);
    await scannerBurst(cdp, barcode);
    await expect.poll(async () => (await quantities()).reduce((a, b) => a + b, 0), { timeout: 15_000 }).toBe(before + 1);
    expect(await status()).toMatch(/^⚡ Donanım: .+ eklendi/);
    sold[barcode] = (sold[barcode] ?? 0) + 1;
  };
  // The stored draft is the cart on screen, with its discount.
  const draftFollows = async (discountKurus: number) => {
    const shown = await quantities();
    await expect
      .poll(async () => {
        const d = await hostCall<{ items: { quantity: number }[]; global_discount: number } | null>(host, "load_draft_cart");
        return d ? { q: d.items.map((i) => i.quantity), g: d.global_discount } : null;
      })
      .toEqual({ q: shown, g: discountKurus });
  };
  let recorded = salesBefore;
  const saleDone = async () => {
    await expect.poll(status, { timeout: 20_000 }).toMatch(/^Fiş #K01\d{13} başarıyla kesildi\.$/);
    recorded += 1;
    await expect.poll(() => sql<{ n: number }>("SELECT COUNT(*) AS n FROM sales")[0]!.n).toBe(recorded);
    await expect.poll(() => hostCall(host, "load_draft_cart")).toBeNull();
    await expect.poll(() => page.getByTestId("cart-row").count()).toBe(0);
    await focused(page, '[data-testid="barcode-input"]');
  };
  const openPayment = async () => {
    await page.keyboard.press("F9");
    await page.getByTestId("payment-dialog").waitFor();
    await focused(page, '[data-testid="payment-confirm"]');
  };
  const chooseMethod = async (method: string) => {
    await tabTo(page, `[data-method="${method}"]`, true);
    await page.keyboard.press("Space");
    await expect.poll(() => page.locator(`[data-method="${method}"]`).getAttribute("aria-pressed")).toBe("true");
  };
  const chooseCustomer = async (name: string) => {
    await page.keyboard.press("F10");
    await page.getByTestId("customer-dialog").waitFor();
    await focused(page, '[data-testid="customer-dialog"] input');
    await page.keyboard.type(name, { delay: 60 });
    await expect.poll(() => page.getByTestId("customer-row").count()).toBe(1);
    await page.keyboard.press("Enter");
    await expect.poll(() => page.getByTestId("topbar-customer").textContent()).toContain(name);
  };
  const [A, B, C] = SIMPLE.map((p) => p[2]);

  for (let n = 0; n < 30; n++) {
    switch (n % 6) {
      case 0: {
        // Cash with change, typed the Turkish way.
        await scan(A!);
        await scan(B!);
        await draftFollows(0);
        await openPayment();
        await chooseMethod("CASH");
        await tabTo(page, "#cash-received");
        await page.keyboard.press("Control+A");
        await page.keyboard.type("2.000,00", { delay: 60 });
        await expect.poll(() => page.getByTestId("cash-change").textContent()).toBe("Verilecek Para Üstü:₺501,10");
        await page.keyboard.press("Enter");
        await saleDone();
        break;
      }
      case 1: {
        // Card; the line keys of the empty barcode field: + twice, − once.
        await scan(C!);
        await page.keyboard.press("+");
        await page.keyboard.press("+");
        await page.keyboard.press("-");
        await expect.poll(quantities).toEqual([2]);
        sold[C!]! += 1;
        await draftFollows(0);
        await openPayment();
        if (n === 7) {
          // The core records this sale, but its answer never reaches the page.
          let lost = false;
          await page.route("**/__bridge", async (route) => {
            const body = route.request().postDataJSON() as { cmd: string };
            if (body.cmd === "record_sale" && !lost) {
              lost = true;
              await route.fetch();
              await route.abort("connectionreset");
            } else await route.continue();
          });
          await page.keyboard.press("Enter");
          await expect.poll(status, { timeout: 20_000 }).toMatch(/^Tahsilat Hatası: /);
          await page.unroute("**/__bridge");
          expect(sql<{ n: number }>("SELECT COUNT(*) AS n FROM sales")[0]!.n).toBe(recorded + 1);
          await focused(page, '[data-testid="payment-confirm"]');
        }
        await page.keyboard.press("Enter");
        await saleDone();
        break;
      }
      case 2: {
        // Credit within the limit.
        await chooseCustomer("Ayşe");
        await scan(B!);
        await draftFollows(0);
        await openPayment();
        await chooseMethod("VERESIYE");
        await tabTo(page, '[data-testid="payment-confirm"]');
        await page.keyboard.press("Enter");
        await saleDone();
        break;
      }
      case 3: {
        // Credit over the limit: the page says why and offers only to go
        // back; the cart stays and goes as a quick cash sale of the same
        // customer.
        await chooseCustomer("Limitli");
        await scan(A!);
        await draftFollows(0);
        await openPayment();
        await chooseMethod("VERESIYE");
        await tabTo(page, '[data-testid="payment-confirm"]');
        await page.keyboard.press("Enter");
        await page.getByRole("alertdialog").waitFor();
        expect(await page.locator('[role="alertdialog"] [data-confirm="yes"]').count()).toBe(0);
        expect(await page.getByRole("alertdialog").textContent()).toContain("kredi limiti");
        expect(await page.getByRole("alertdialog").textContent()).not.toContain("LIMIT_EXCEEDED");
        await focused(page, '[role="alertdialog"] button:last-child');
        await page.keyboard.press("Enter");
        await expect.poll(() => page.getByRole("alertdialog").count()).toBe(0);
        expect(await page.getByTestId("cart-row").count()).toBe(1);
        await page.keyboard.press("F8");
        await saleDone();
        break;
      }
      case 4: {
        // A variant line and a discount typed as "12,5"; a scan while the
        // discount field has the focus goes to the cart, not the field, and
        // the discount given on the lines before it is dropped with a
        // notice: the cashier types it again.
        await scan(VARIANT.barcode);
        await scan(A!);
        await page.keyboard.press("F3");
        await focused(page, "#global-discount-input");
        await page.keyboard.type("12,5", { delay: 60 });
        await draftFollows(1250);
        await scan(C!);
        await expect.poll(() => page.locator("#global-discount-input").inputValue()).toBe("");
        expect(await status()).toContain("₺12,50 fiş altı iskonto kaldırıldı");
        await focused(page, "#global-discount-input");
        expect(await cartSkus()).toEqual([VARIANT.sku, "URN-8001", "URN-8003"]);
        await page.keyboard.type("12,5", { delay: 60 });
        expect(await page.locator("#global-discount-input").inputValue()).toBe("12,5");
        await draftFollows(1250);
        await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺986,80");
        await page.keyboard.press("Escape");
        await focused(page, '[data-testid="barcode-input"]');
        await page.keyboard.press("F8");
        await saleDone();
        break;
      }
      case 5: {
        // Arrows pick a line; Delete removes it; quick cash.
        await scan(A!);
        await scan(C!);
        await page.keyboard.press("ArrowUp");
        await expect.poll(() => page.getByTestId("cart-row").first().getAttribute("data-selected")).toBe("true");
        await page.keyboard.press("Delete");
        sold[A!]! -= 1;
        await expect.poll(cartSkus).toEqual(["URN-8003"]);
        await draftFollows(0);
        await page.keyboard.press("F8");
        await saleDone();
        break;
      }
    }
  }

  // Every completion recorded exactly one sale (the lost answer's too).
  const sales = sql<{ id: string; receipt_no: string; payment_method: string; total_discount: number }>(
    `SELECT id, receipt_no, payment_method, total_discount FROM sales ORDER BY rowid LIMIT -1 OFFSET ${salesBefore}`,
  );
  expect(sales).toHaveLength(30);
  expect(new Set(sales.map((s) => s.receipt_no)).size).toBe(30);
  expect(sales.map((s) => s.payment_method)).toEqual(
    Array.from({ length: 30 }, (_, n) => ["CASH", "CARD", "VERESIYE", "CASH", "CASH", "CASH"][n % 6]),
  );
  expect(sales.filter((s) => s.total_discount === 1250)).toHaveLength(5);
  const after = await stockOf();
  for (const c of codes) expect({ code: c, stock: after[c] }).toEqual({ code: c, stock: stockBefore[c]! - sold[c]! });
  await context.close();
}, 300_000);
