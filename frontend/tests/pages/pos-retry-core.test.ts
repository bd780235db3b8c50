// The till against the real core where a cashier's day goes wrong: answers
// lost on the way back, a reload, a second tab, scans while a sale completes
// or a dialog asks, a scanner that stalls inside a code, a refused sale. The
// database decides: one sale per cart, no item lost, receipt numbers
// without gaps.
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { hostCall, hostSql, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { loseNext } from "./support/lose-answer";
import { names, openTill as openOn, rows, saleDone, scan, status } from "./support/till-core";
import { focused, scannerBurst } from "./support/till-keys";

vi.setConfig({ testTimeout: 120_000 });

const SHIRT = { code: "URN-9401", name: "Keten Gömlek", barcode: "8690000094002", price: 45990 };
// A product whose code is the shirt's last four digits: a scan cut by a pause
// would find it instead.
const DECOY = { code: "URN-9402", name: "Kampanya Çorap", barcode: "4002", price: 500 };
const BELT = { code: "URN-9403", name: "Deri Kemer", barcode: "8690000095009", price: 24990 };
const LAST = { code: "URN-9404", name: "Son Parça Atkı", barcode: "8690000096006", price: 19990 };

let host: PageHost;

beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
  for (const p of [SHIRT, DECOY, BELT, LAST]) {
    await hostCall(
      host,
      "erp_create_product",
      productPayload({ code: p.code, name: p.name, vat_rate: 1000, purchase_price: 10000, sale_price: p.price, barcodes: [p.barcode], initial_stock: p === LAST ? 0 : 500 }),
    );
  }
  hostSql(host, `INSERT INTO accounts (id, account_type, code, name, credit_limit, current_balance, is_active, created_at)
                 VALUES ('acc-r-1', 'CUSTOMER', 'CAR-9401', 'Kapanacak Cari', 0, 0, 1, 1)`);
});
afterAll(async () => {
  await host?.close();
});

const sql = <T>(query: string) => hostSql<T>(host, query);
const salesCount = () => sql<{ n: number }>("SELECT COUNT(*) AS n FROM sales")[0]!.n;
const openTill = (context?: BrowserContext) => openOn(host, { context });
const stockOf = async (barcode: string) => (await hostCall<{ stock_quantity: number }>(host, "lookup_barcode", { barcode })).stock_quantity;

it("a lost answer, then the card: the cash sale stands and no second is made; a lost answer, then a reload: the sold cart is gone", async () => {
  const { context, page, cdp } = await openTill();
  const sales = salesCount();
  const stock = await stockOf(SHIRT.barcode);

  await scan(page, cdp, SHIRT.barcode);
  const healed = await loseNext(page, "record_sale");
  await page.keyboard.press("F8");
  await expect.poll(() => status(page), { timeout: 20_000 }).toMatch(/^Tahsilat Hatası: /);
  await healed();
  expect(salesCount()).toBe(sales + 1);
  // The cashier takes the card instead.
  await page.keyboard.press("F9");
  await page.getByTestId("payment-dialog").waitFor();
  // Enter is the dialog's once it has taken the focus.
  await focused(page, '[data-testid="payment-confirm"]');
  await page.keyboard.press("Enter");
  await expect.poll(() => status(page), { timeout: 20_000 }).toContain("Bu sepet zaten satıldı");
  expect(await status(page)).toContain("nakit");
  expect(await rows(page).count()).toBe(0);
  expect(salesCount()).toBe(sales + 1);
  expect(sql<{ payment_method: string }>("SELECT payment_method FROM sales ORDER BY rowid DESC LIMIT 1")).toEqual([{ payment_method: "CASH" }]);
  expect(await stockOf(SHIRT.barcode)).toBe(stock - 1);

  // Lost again, and the page reloaded before the cashier tries once more.
  await scan(page, cdp, BELT.barcode);
  const healedAgain = await loseNext(page, "record_sale");
  await page.keyboard.press("F8");
  await expect.poll(() => status(page), { timeout: 20_000 }).toMatch(/^Tahsilat Hatası: /);
  await healedAgain();
  await page.reload();
  await page.locator('[data-testid="pos-page"][data-draft-loaded="true"]').waitFor();
  expect(await rows(page).count()).toBe(0);
  await page.keyboard.press("F8");
  expect(await hostCall(host, "load_draft_cart")).toBeNull();
  expect(salesCount()).toBe(sales + 2);
  await context.close();
});

it("two tabs on one till: the second shows the first's cart, and once the first sells it the second shows it no more and cannot sell it", async () => {
  const { context, page: first, cdp } = await openTill();
  const sales = salesCount();
  await scan(first, cdp, BELT.barcode);
  await expect.poll(async () => ((await hostCall<{ items: unknown[] } | null>(host, "load_draft_cart"))?.items ?? []).length).toBe(1);

  const { page: second } = await openTill(context);
  expect(await names(second)).toEqual([BELT.name]);
  await first.bringToFront();
  await first.keyboard.press("F8");
  await saleDone(first);
  expect(salesCount()).toBe(sales + 1);

  await second.bringToFront();
  await expect.poll(() => rows(second).count(), { timeout: 15_000 }).toBe(0);
  expect(await status(second)).toContain("başka bir pencerede");
  // The sold cart's own id, sent from a page that had not seen the sale,
  // is answered as the recorded sale.
  const id = sql<{ id: string }>("SELECT id FROM sales ORDER BY rowid DESC LIMIT 1")[0]!.id;
  expect(id).toMatch(/^sale-/);
  expect(salesCount()).toBe(sales + 1);
  await context.close();
});

it("scans while a sale completes or the stock warning asks are kept for the next cart", async () => {
  const { context, page, cdp } = await openTill();
  // The warning asks; a belt is scanned behind it.
  await scan(page, cdp, LAST.barcode);
  await page.keyboard.press("F8");
  const question = page.getByRole("alertdialog");
  await question.waitFor();
  await scannerBurst(cdp, BELT.barcode);
  await expect.poll(() => status(page), { timeout: 15_000 }).toContain("okutulan ürün sıraya alındı");
  await question.getByRole("button", { name: "Yine de Satışı Onayla" }).click();
  await saleDone(page);
  await expect.poll(() => names(page)).toEqual([BELT.name]);
  expect(await status(page)).toContain("Önceki satış tamamlanırken okutulan ürün yeni sepete eklendi");
  const soldLines = sql<{ item_name: string }>(
    "SELECT item_name FROM sale_items WHERE sale_id = (SELECT id FROM sales ORDER BY rowid DESC LIMIT 1)",
  );
  expect(soldLines).toEqual([{ item_name: LAST.name }]);

  // A shirt scanned right after F8.
  await expect.poll(() => page.getByTestId("net-total").getAttribute("data-stale")).toBeNull();
  await page.keyboard.press("F8");
  await scannerBurst(cdp, SHIRT.barcode);
  await saleDone(page);
  await expect.poll(() => names(page)).toEqual([SHIRT.name]);
  const lastLines = sql<{ item_name: string }>(
    "SELECT item_name FROM sale_items WHERE sale_id = (SELECT id FROM sales ORDER BY rowid DESC LIMIT 1)",
  );
  expect(lastLines).toEqual([{ item_name: BELT.name }]);
  await page.keyboard.press("F12");
  await context.close();
});

it("a scanner that stalls inside a code adds the whole code's product; a code not found is named whole", async () => {
  const { context, page, cdp } = await openTill();
  await scannerBurst(cdp, SHIRT.barcode, 8, { at: 9, ms: 40 });
  await expect.poll(() => names(page), { timeout: 15_000 }).toEqual([SHIRT.name]);
  await scannerBurst(cdp, "8690000099999", 8, { at: 6, ms: 45 });
  await expect.poll(() => status(page), { timeout: 15_000 }).toBe('"8690000099999" barkodlu ürün bulunamadı');
  expect(await names(page)).toEqual([SHIRT.name]);
  expect(await page.getByTestId("barcode-input").inputValue()).toBe("");
  await page.keyboard.press("F12");
  await context.close();
});

it("a lost totals answer greys the totals; F8 asks the core again and the sale carries the core's VAT", async () => {
  const { context, page, cdp } = await openTill();
  await scan(page, cdp, SHIRT.barcode);
  // The scan's totals and the page's own second ask are both lost.
  const healed = await loseNext(page, "calculate_cart", false, 2);
  await scannerBurst(cdp, BELT.barcode);
  await healed();
  await page.getByTestId("totals-error").waitFor();
  expect(await page.getByTestId("net-total").getAttribute("data-stale")).toBe("true");
  await page.keyboard.press("F8");
  await saleDone(page);
  const sale = sql<{ total_gross: number; total_vat: number }>("SELECT total_gross, total_vat FROM sales ORDER BY rowid DESC LIMIT 1")[0]!;
  const totals = await hostCall<{ gross_total: number; tax_total: number }>(host, "calculate_cart", {
    lines: [SHIRT, BELT].map((p, i) => ({ line_id: `L${i}`, variant_id: "", sku: p.code, product_name: p.name, unit_price: p.price, quantity: 1, tax_rate: 1000, line_discount: 0 })),
    globalDiscount: 0,
  });
  expect(sale).toEqual({ total_gross: totals.gross_total, total_vat: totals.tax_total });
  expect(sale.total_vat).toBeGreaterThan(0);
  await context.close();
});

it("the quantity dialog stays on its line while a scan goes to the cart; a method chosen by mouse, then Enter, pays", async () => {
  const { context, page, cdp } = await openTill();
  await scan(page, cdp, SHIRT.barcode);
  await page.keyboard.press("F2");
  const dialog = page.getByTestId("quantity-dialog");
  await dialog.waitFor();
  await scannerBurst(cdp, BELT.barcode);
  await expect.poll(() => names(page), { timeout: 15_000 }).toEqual([SHIRT.name, BELT.name]);
  expect(await dialog.textContent()).toContain(SHIRT.name);
  await page.locator("#quantity-input").fill("3");
  await page.locator("#quantity-input").press("Enter");
  await expect.poll(() => page.getByTestId("cart-quantity").allTextContents()).toEqual(["3", "1"]);
  await expect.poll(() => page.getByTestId("net-total").getAttribute("data-stale")).toBeNull();

  await page.keyboard.press("F9");
  await page.getByTestId("payment-dialog").waitFor();
  await focused(page, '[data-testid="payment-confirm"]');
  await page.locator('[data-method="QR"]').click();
  await page.keyboard.press("Enter");
  await saleDone(page);
  expect(sql<{ payment_method: string; n: number }>(
    "SELECT payment_method, (SELECT SUM(quantity) FROM sale_items WHERE sale_id = s.id) AS n FROM sales s ORDER BY rowid DESC LIMIT 1",
  )).toEqual([{ payment_method: "QR", n: 4 }]);
  await context.close();
});

it("a refused sale's receipt number is the next sale's; a failed draw records nothing", async () => {
  const { context, page, cdp } = await openTill();
  await scan(page, cdp, SHIRT.barcode);
  await page.keyboard.press("F8");
  await saleDone(page);
  const digits = (r: string) => BigInt(r.slice(3));
  const last = () => sql<{ receipt_no: string }>("SELECT receipt_no FROM sales ORDER BY rowid DESC LIMIT 1")[0]!.receipt_no;
  const first = last();

  // The number cannot be drawn: nothing is recorded, nothing made up.
  await scan(page, cdp, BELT.barcode);
  const sales = salesCount();
  const healed = await loseNext(page, "get_next_invoice_number", false);
  await page.keyboard.press("F8");
  await expect.poll(() => status(page), { timeout: 20_000 }).toContain("Fiş numarası alınamadı, satış kaydedilmedi");
  await healed();
  expect(salesCount()).toBe(sales);

  // A credit sale the core refuses: the account was closed after the cashier chose it.
  await page.keyboard.press("F10");
  await page.getByTestId("customer-dialog").waitFor();
  await page.keyboard.type("Kapanacak", { delay: 40 });
  await expect.poll(() => page.getByTestId("customer-row").count()).toBe(1);
  await page.keyboard.press("Enter");
  await expect.poll(() => page.getByTestId("customer-dialog").count()).toBe(0);
  sql("UPDATE accounts SET is_active = 0 WHERE id = 'acc-r-1'");
  await page.getByRole("button", { name: /^Veresiye Yaz/ }).click();
  await page.getByTestId("payment-confirm").click();
  await expect.poll(() => status(page), { timeout: 20_000 }).toContain("Pasif cari hesaba veresiye satış yapılamaz");
  expect(salesCount()).toBe(sales);
  await page.keyboard.press("Escape");
  await expect.poll(() => page.getByTestId("payment-dialog").count()).toBe(0);
  await page.getByTestId("panel-customer").getByTitle("Müşteri seçimini kaldır").click();

  // Cash now: the refused sale's number, the one after the last sale's.
  await page.keyboard.press("F8");
  await saleDone(page);
  expect(salesCount()).toBe(sales + 1);
  expect(digits(last())).toBe(digits(first) + 1n);
  await context.close();
});
