// The till's day against the real core where the amount, the keys or the
// catalogue could make the drawer and the Z report part: a cart repriced
// while the payment asks, a completion whose answer was lost, a discount
// given on lines that changed, keys held with a modifier, a product archived
// while in the cart, UPC-A codes in both forms, two tills of one shop.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { loseNext, slowAnswers } from "./support/lose-answer";
import { hostCall, hostSql, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { names, openTill, priced, rows, saleDone, scan, status } from "./support/till-core";
import { scannerBurst } from "./support/till-keys";

vi.setConfig({ testTimeout: 120_000 });

const SHIRT = { code: "URN-7401", name: "Keten Gömlek", barcode: "8690000074012", price: 45990 };
const BELT = { code: "URN-7402", name: "Deri Kemer", barcode: "8690000074029", price: 24990 };
const GONE = { code: "URN-7403", name: "Sezon Sonu Yelek", barcode: "8690000074036", price: 39990 };
// UPC-A goods: one stored with the EAN-13 leading 0, one without.
const CAP = { code: "URN-7404", name: "İthal Şapka", barcode: "0036000291452", price: 19990 };
const SOCKS = { code: "URN-7405", name: "İthal Çorap", barcode: "036000291469", price: 9990 };
const ALL = [SHIRT, BELT, GONE, CAP, SOCKS];

// What the tills push: every event of every body, with the till it came from.
class Sink {
  events: { till: string; idempotency_key: string; payload: string }[] = [];
  private server: Server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (c: Buffer) => chunks.push(c));
    req.on("end", () => {
      const till = (req.url ?? "/").slice(1);
      try {
        for (const e of JSON.parse(Buffer.concat(chunks).toString("utf8")) as { idempotency_key: string; payload: string }[]) {
          this.events.push({ till, idempotency_key: e.idempotency_key, payload: e.payload });
        }
      } catch {
        // Not a push body: counted as nothing.
      }
      res.writeHead(200, { "content-type": "application/json" });
      res.end("{}");
    });
  });
  url = "";
  async listen() {
    await new Promise<void>((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.url = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }
  close() {
    return new Promise<void>((resolve) => this.server.close(() => resolve()));
  }
}

let host: PageHost;
let second: PageHost;
const sink = new Sink();

async function stock(h: PageHost) {
  for (const p of ALL) {
    await hostCall(h, "erp_create_product", productPayload({ code: p.code, name: p.name, vat_rate: 1000, purchase_price: 10000, sale_price: p.price, barcodes: [p.barcode], initial_stock: 500 }));
  }
}

beforeAll(async () => {
  await sink.listen();
  [host, second] = await Promise.all([
    startPageHost(inject("distDir"), { env: { PELVARO_SYNC_URL: `${sink.url}/first` } }),
    startPageHost(inject("distDir"), { env: { PELVARO_SYNC_URL: `${sink.url}/second` } }),
  ]);
  await Promise.all([stock(host), stock(second)]);
});
afterAll(async () => {
  await Promise.all([host?.close(), second?.close(), sink.close()]);
});

const sql = <T>(query: string, h = host) => hostSql<T>(h, query);
const salesCount = () => sql<{ n: number }>("SELECT COUNT(*) AS n FROM sales")[0]!.n;
const lastSale = () =>
  sql<{ payment_method: string; total_gross: number; total_discount: number; items: string }>(
    "SELECT payment_method, total_gross, total_discount, (SELECT group_concat(item_name, '+') FROM sale_items WHERE sale_id = s.id) AS items FROM sales s ORDER BY rowid DESC LIMIT 1",
  )[0]!;
// Waits until the till has recorded this many sales in all.
const salesReach = (n: number) => expect.poll(salesCount, { timeout: 20_000 }).toBe(n);
// The sale is in the file a moment before the page has its answer and
// empties the cart: the next customer's scan counts from the empty cart.
const cleared = (page: Page) => expect.poll(() => rows(page).count(), { timeout: 20_000 }).toBe(0);
const bridgeCommands = (page: Page) => page.evaluate(() => (window as unknown as { __bridgeFake: { calls: { cmd: string }[] } }).__bridgeFake.calls.map((c) => c.cmd));

it("'+' then F9, cash and Enter while the new totals are on their way: nothing is taken at the old amount; the dialog asks the new one and the sale records it", async () => {
  const { context, page, cdp } = await openTill(host);
  const sales = salesCount();
  await scan(page, cdp, SHIRT.barcode);
  const lift = await slowAnswers(page, "calculate_cart", 2000);
  await page.keyboard.press("NumpadAdd");
  await page.waitForTimeout(80);
  await page.keyboard.press("F9");
  await page.getByTestId("payment-dialog").waitFor();
  await page.waitForTimeout(80);
  await page.keyboard.press("2");
  await page.waitForTimeout(80);
  await page.keyboard.press("Enter");
  // The amounts shown are the old cart's, and said to be on their way.
  expect(await page.getByTestId("net-total").getAttribute("data-pending")).toBe("true");
  expect(await page.getByTestId("totals-panel").textContent()).toContain("Tutar Hesaplanıyor...");
  expect(await page.getByTestId("payment-net").getAttribute("data-pending")).toBe("true");
  await expect.poll(() => page.getByTestId("payment-net").textContent(), { timeout: 15_000 }).toBe("₺919,80");
  expect(await page.getByTestId("payment-net").getAttribute("data-pending")).toBeNull();
  expect(await page.locator("#cash-received").inputValue()).toBe("919,80");
  expect(salesCount()).toBe(sales);
  await lift();
  await page.keyboard.press("Enter");
  await salesReach(sales + 1);
  expect(lastSale()).toEqual({ payment_method: "CASH", total_gross: 91980, total_discount: 0, items: SHIRT.name });
  await context.close();
});

it("a lost answer, then F12: the sale is shown as made and not rung again; never sent to the core, F12 asks and clears only on the cashier's word", async () => {
  const { context, page, cdp } = await openTill(host);
  const sales = salesCount();
  await scan(page, cdp, BELT.barcode);
  const healed = await loseNext(page, "record_sale");
  await page.keyboard.press("F8");
  await expect.poll(() => status(page), { timeout: 20_000 }).toMatch(/^Tahsilat Hatası: /);
  await healed();
  expect(salesCount()).toBe(sales + 1);
  await page.keyboard.press("F12");
  await expect.poll(() => status(page), { timeout: 20_000 }).toContain("Bu sepet zaten satıldı");
  expect(await status(page)).toContain("nakit, ₺249,90");
  expect(await rows(page).count()).toBe(0);
  // The next customer's belt is a sale of its own.
  await scan(page, cdp, BELT.barcode);
  await page.keyboard.press("F8");
  await salesReach(sales + 2);
  await saleDone(page);

  await scan(page, cdp, SHIRT.barcode);
  const lost = await loseNext(page, "record_sale", false);
  await page.keyboard.press("F8");
  await expect.poll(() => status(page), { timeout: 20_000 }).toMatch(/^Tahsilat Hatası: /);
  await lost();
  await page.keyboard.press("F12");
  const question = page.getByRole("alertdialog");
  await question.waitFor();
  expect(await question.textContent()).toContain("satış kaydedilmedi");
  await question.getByRole("button", { name: "Vazgeç" }).click();
  expect(await names(page)).toEqual([SHIRT.name]);
  await page.keyboard.press("F12");
  await expect.poll(() => rows(page).count()).toBe(0);
  expect(salesCount()).toBe(sales + 2);
  await context.close();
});

it("a lost answer, then a scan and F8: the sold cart stands, and the item scanned after it is the next cart's; not sold, the item joins the cart", async () => {
  const { context, page, cdp } = await openTill(host);
  const sales = salesCount();
  await scan(page, cdp, SHIRT.barcode);
  const healed = await loseNext(page, "record_sale");
  await page.keyboard.press("F8");
  await expect.poll(() => status(page), { timeout: 20_000 }).toMatch(/^Tahsilat Hatası: /);
  await healed();
  await scannerBurst(cdp, BELT.barcode);
  await expect.poll(() => status(page), { timeout: 15_000 }).toContain("okutulan ürün ayrı tutuldu");
  expect(await names(page)).toEqual([SHIRT.name]);
  await page.keyboard.press("F8");
  await expect.poll(() => status(page), { timeout: 20_000 }).toContain("Sonradan okutulan ürünler yeni sepete alındı");
  await expect.poll(() => names(page)).toEqual([BELT.name]);
  expect(salesCount()).toBe(sales + 1);
  expect(lastSale().items).toBe(SHIRT.name);
  await priced(page);
  await page.keyboard.press("F8");
  await salesReach(sales + 2);
  expect(lastSale()).toMatchObject({ items: BELT.name, total_gross: 24990 });
  await cleared(page);

  // The call never reached the core: the scan joins the cart, whose new
  // amount is taken afresh.
  await scan(page, cdp, SHIRT.barcode);
  const lost = await loseNext(page, "record_sale", false);
  await page.keyboard.press("F8");
  await expect.poll(() => status(page), { timeout: 20_000 }).toMatch(/^Tahsilat Hatası: /);
  await lost();
  await scannerBurst(cdp, BELT.barcode);
  await expect.poll(() => status(page), { timeout: 15_000 }).toContain("ayrı tutuldu");
  await page.keyboard.press("F8");
  await expect.poll(() => names(page), { timeout: 20_000 }).toEqual([SHIRT.name, BELT.name]);
  expect(await status(page)).toContain("Önceki tahsilat kaydedilmemiş");
  expect(salesCount()).toBe(sales + 2);
  await priced(page);
  await page.keyboard.press("F8");
  await salesReach(sales + 3);
  expect(lastSale()).toMatchObject({ items: `${SHIRT.name}+${BELT.name}`, total_gross: 70980 });
  await context.close();
});

it("a lira discount is dropped with a notice when a line is removed; a sale of ₺0,00 asks first", async () => {
  const { context, page, cdp } = await openTill(host);
  const sales = salesCount();
  await scan(page, cdp, SHIRT.barcode);
  await scan(page, cdp, BELT.barcode);
  await page.locator("#global-discount-input").fill("400");
  await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺309,80");
  await rows(page).nth(0).getByTitle("Kalemi sil (Delete)").click();
  await expect.poll(() => status(page)).toContain("₺400,00 fiş altı iskonto kaldırıldı");
  await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺249,90");
  expect(await page.locator("#global-discount-input").inputValue()).toBe("");
  await priced(page);
  await page.keyboard.press("F8");
  await salesReach(sales + 1);
  expect(lastSale()).toMatchObject({ items: BELT.name, total_gross: 24990, total_discount: 0 });
  await cleared(page);

  await scan(page, cdp, BELT.barcode);
  await page.locator("#global-discount-input").fill("249,90");
  await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺0,00");
  await page.keyboard.press("F8");
  const question = page.getByRole("alertdialog");
  await question.waitFor();
  expect(await question.textContent()).toContain("Fiş tutarı ₺0,00");
  await question.getByRole("button", { name: "Vazgeç" }).click();
  expect(salesCount()).toBe(sales + 1);
  await context.close();
});

it("a till key held with Alt, Ctrl or Super does nothing; in kiosk Super+D types nothing and the next scan is found", async () => {
  const { context, page, cdp } = await openTill(host);
  const sales = salesCount();
  await scan(page, cdp, SHIRT.barcode);
  for (const key of ["Alt+F8", "Control+F8", "Meta+F8", "Alt+F9", "Control+F4", "Alt+F4", "Control+F12", "Alt+F12"]) await page.keyboard.press(key);
  await page.waitForTimeout(300);
  expect(salesCount()).toBe(sales);
  expect(await names(page)).toEqual([SHIRT.name]);
  expect(await page.getByTestId("payment-dialog").count()).toBe(0);
  expect(await bridgeCommands(page)).not.toContain("toggle_customer_display_window");

  await page.keyboard.press("F11");
  await page.getByRole("button", { name: /Kilidi Aç/ }).waitFor();
  await page.getByTestId("barcode-input").focus();
  await page.keyboard.press("Meta+d");
  expect(await page.getByTestId("barcode-input").inputValue()).toBe("");
  await scan(page, cdp, BELT.barcode);
  expect(await names(page)).toEqual([SHIRT.name, BELT.name]);
  await page.keyboard.press("F12");
  await context.close();
});

it("a product archived in the back office while in the cart is said to be so and is never sold; UPC-A codes are found in both forms; '2,5' pieces are refused", async () => {
  const { context, page, cdp } = await openTill(host);
  const sales = salesCount();
  await scan(page, cdp, GONE.barcode);
  const id = sql<{ id: string }>(`SELECT id FROM products WHERE code = '${GONE.code}'`)[0]!.id;
  await hostCall(host, "erp_archive_product", { productId: id });
  await page.keyboard.press("F8");
  const warning = page.getByRole("alertdialog");
  await warning.waitFor();
  expect(await page.getByTestId("stock-gone").textContent()).toContain(`arşivlenmiş veya silinmiş; satılamaz:${GONE.name}`);
  expect(await warning.getByRole("button", { name: "Yine de Satışı Onayla" }).count()).toBe(0);
  await warning.getByRole("button", { name: "Tamam" }).click();
  expect(salesCount()).toBe(sales);
  await page.keyboard.press("F12");

  await scan(page, cdp, "036000291452");
  await scan(page, cdp, "0036000291469");
  expect(await names(page)).toEqual([CAP.name, SOCKS.name]);
  expect(sql<{ barcode: string }>("SELECT barcode FROM barcodes WHERE barcode LIKE '%360002914%' ORDER BY barcode")).toEqual([
    { barcode: CAP.barcode },
    { barcode: SOCKS.barcode },
  ]);

  await page.keyboard.press("F2");
  await page.getByTestId("quantity-dialog").waitFor();
  await page.locator("#quantity-input").fill("2,5");
  expect(await page.getByTestId("quantity-error").textContent()).toBe('Adet tam sayı olmalıdır: "2,5" adet satılamaz.');
  await page.locator("#quantity-input").press("Enter");
  expect(await page.getByTestId("quantity-dialog").count()).toBe(1);
  await page.keyboard.press("Escape");
  expect(await page.getByTestId("cart-quantity").allTextContents()).toEqual(["1", "1"]);
  await page.keyboard.press("F12");
  await context.close();
});

it("two tills of one shop, each with its own register code, sell the same cart: their receipt numbers and the keys they push never meet", async () => {
  const first = await openTill(host, { viewport: { width: 1024, height: 768 } });
  // The second till's code is set on its settings page, typed loosely.
  const other = await openTill(second, { viewport: { width: 1024, height: 768 } });
  await other.page.goto(`${second.url}/#/settings?tab=hardware`);
  await other.page.locator('input[name="registerCode"]').fill("k02");
  expect(await other.page.getByTestId("register-code-note").textContent()).toContain("kaydedilecek kod: K02");
  await other.page.getByTestId("settings-overlay").getByRole("button", { name: "Kaydet" }).click();
  await other.page.goto(`${second.url}/#/pos`);
  await other.page.locator('[data-testid="pos-page"][data-draft-loaded="true"]').waitFor();

  const receipts: string[] = [];
  for (const [till, h, code] of [[first, host, "K01"], [other, second, "K02"]] as const) {
    await scan(till.page, till.cdp, SHIRT.barcode);
    await scan(till.page, till.cdp, BELT.barcode);
    // At 1024×768 every line's name is in view.
    for (const width of await till.page.getByTestId("cart-name").evaluateAll((els) => els.map((e) => e.getBoundingClientRect().width))) {
      expect(width).toBeGreaterThan(100);
    }
    await till.page.keyboard.press("F8");
    await saleDone(till.page, code);
    receipts.push(sql<{ receipt_no: string }>("SELECT receipt_no FROM sales ORDER BY rowid DESC LIMIT 1", h)[0]!.receipt_no);
    await hostCall(h, "trigger_sync");
  }
  expect(receipts[0]).toMatch(/^K01\d{13}$/);
  expect(receipts[1]).toMatch(/^K02\d{4}000000001$/);
  await expect.poll(() => sink.events.filter((e) => receipts.some((r) => e.idempotency_key === `SALE:${r}`)).length, { timeout: 30_000 }).toBe(2);
  const pushed = sink.events.filter((e) => e.idempotency_key.startsWith("SALE:"));
  expect(new Set(pushed.map((e) => e.idempotency_key)).size).toBe(new Set(pushed.map((e) => `${e.till}/${e.idempotency_key}`)).size);
  expect(pushed.find((e) => e.till === "second")?.idempotency_key).toBe(`SALE:${receipts[1]}`);
  await Promise.all([first.context.close(), other.context.close()]);
});
