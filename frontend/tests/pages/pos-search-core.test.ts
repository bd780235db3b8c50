// The till's name search, catalog and credit limit against the real core
// (the test-only host): textile variants found by model, colour, size and
// SKU and sold; a credit sale over the limit with and without a manager's
// PIN; the amount due and the payment buttons in a small window.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import { newContext, seedStorage, signedIn } from "./support/browser";
import { hostCall, hostSql, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 90_000 });

const PIN = "4826";
let plain: PageHost;
let withPin: PageHost;

// Two shirt variants of one model, a simple product, and a customer whose
// limit a shirt passes.
async function seed(host: PageHost) {
  await hostCall(host, "erp_create_product", productPayload({ code: "URN-9001", name: "Deri Kemer", vat_rate: 2000, purchase_price: 10000, sale_price: 24990, barcodes: ["8690000090018"], initial_stock: 4 }));
  hostSql(
    host,
    `INSERT INTO product_templates (id, model_code, name, brand, base_price, tax_rate, attributes, created_at)
       VALUES ('tpl-ts', 'TS-200', 'Basic Tişört', 'Pelvaro', 34990, 1000, '["Renk","Beden"]', 1);
     INSERT INTO product_variants (id, template_id, sku, attribute_values, cost_price, price_override, stock_quantity, created_at) VALUES
       ('var-ts-syh-m', 'tpl-ts', 'TS-200-SYH-M', '{"Renk":"Siyah","Beden":"M"}', 12000, NULL, 9, 2),
       ('var-ts-byz-l', 'tpl-ts', 'TS-200-BYZ-L', '{"Renk":"Beyaz","Beden":"L"}', 12000, 36990, 3, 2);
     INSERT INTO barcodes (barcode, variant_id, created_at) VALUES
       ('8690000200011', 'var-ts-syh-m', 1), ('8690000200028', 'var-ts-byz-l', 1);
     INSERT INTO accounts (id, account_type, code, name, credit_limit, current_balance, is_active, created_at) VALUES
       ('acc-lim', 'CUSTOMER', 'CAR-9001', 'Limitli Leyla', 10000, 0, 1, 1);`,
  );
}

beforeAll(async () => {
  [plain, withPin] = await Promise.all([
    startPageHost(inject("distDir")),
    startPageHost(inject("distDir"), { env: { PELVARO_MANAGER_PIN: PIN } }),
  ]);
  await Promise.all([seed(plain), seed(withPin)]);
});
afterAll(async () => {
  await Promise.all([plain?.close(), withPin?.close()]);
});

// Each test starts from an empty cart (the draft is one per database).
async function openTill(host: PageHost, viewport = { width: 1366, height: 768 }): Promise<Page> {
  await hostCall(host, "clear_draft_cart");
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  await page.goto(`${host.url}/#/pos`);
  await page.getByTestId("barcode-input").waitFor();
  return page;
}

const status = (page: Page) => page.getByTestId("pos-status").textContent();
const entries = (page: Page) => page.getByTestId("search-entry").allTextContents();

async function search(page: Page, text: string) {
  await page.getByTestId("search-input").fill(text);
  await expect.poll(() => page.getByTestId("search-list").getAttribute("data-found-for")).toBe(text.trim());
}

async function chooseCustomer(page: Page, name: string) {
  await page.keyboard.press("F10");
  await page.getByTestId("customer-dialog").waitFor();
  await expect.poll(() => page.getByTestId("customer-row").count()).toBeGreaterThan(0);
  await page.getByTestId("customer-row").filter({ hasText: name }).click();
  await expect.poll(() => page.getByTestId("topbar-customer").textContent()).toContain(name);
}

async function scanBelt(page: Page) {
  await page.getByTestId("barcode-input").fill("8690000090018");
  await page.getByTestId("barcode-input").press("Enter");
  await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺249,90");
}

describe("name search and catalog", () => {
  it("finds variants by model, colour, size and SKU in any letter case; a variant found by name is sold", async () => {
    const page = await openTill(plain);
    await page.keyboard.press("F1");
    await page.getByTestId("search-input").waitFor();
    for (const [text, names] of [
      ["tişört", ["Basic Tişört - Beyaz / L", "Basic Tişört - Siyah / M"]],
      ["TİŞÖRT", ["Basic Tişört - Beyaz / L", "Basic Tişört - Siyah / M"]],
      ["TS-200", ["Basic Tişört - Beyaz / L", "Basic Tişört - Siyah / M"]],
      ["siyah", ["Basic Tişört - Siyah / M"]],
      ["tişört beyaz l", ["Basic Tişört - Beyaz / L"]],
      ["kemer", ["Deri Kemer"]],
    ] as const) {
      await search(page, text);
      const shown = await entries(page);
      expect(shown.length, `${text}: ${shown.join(" | ")}`).toBe(names.length);
      names.forEach((n, i) => expect(shown[i], text).toContain(n));
    }
    await search(page, "yok böyle bir şey");
    expect(await page.getByTestId("search-list").textContent()).toContain('"yok böyle bir şey" ile eşleşen ürün bulunamadı.');

    // The black shirt, by colour, into the cart and sold for cash.
    await search(page, "siyah");
    expect(await entries(page)).toEqual([expect.stringContaining("9 Stok")]);
    await page.getByTestId("search-input").press("Enter");
    await expect.poll(() => page.getByTestId("cart-row").count()).toBe(1);
    expect(await page.getByTestId("cart-name").allTextContents()).toEqual(["Basic Tişört - Siyah / M"]);
    await expect.poll(() => page.getByTestId("net-total").textContent()).toBe("₺349,90");
    await page.keyboard.press("F8");
    await expect.poll(() => status(page), { timeout: 15_000 }).toMatch(/^Fiş #K01\d{13} başarıyla kesildi\.$/);
    expect(hostSql<{ variant_id: string; unit_price: number; vat_rate: number }>(plain, "SELECT variant_id, unit_price, vat_rate FROM sale_items")).toEqual([
      { variant_id: "var-ts-syh-m", unit_price: 34990, vat_rate: 1000 },
    ]);
    expect(hostSql<{ s: number }>(plain, "SELECT stock_quantity AS s FROM product_variants WHERE id = 'var-ts-syh-m'")).toEqual([{ s: 8 }]);

    // The catalog finds the variants too, from the core, a page at a time.
    await page.getByRole("button", { name: "Katalog" }).click();
    const catalog = page.getByTestId("catalog-dialog");
    await catalog.getByRole("searchbox").fill("TİŞÖRT siyah");
    await expect.poll(() => catalog.getByTestId("catalog-card").allTextContents()).toEqual([expect.stringContaining("Basic Tişört - Siyah / M")]);
    expect(await catalog.getByTestId("catalog-card").textContent()).toContain("Stok: 8");
    await catalog.getByTestId("catalog-card").click();
    await expect.poll(() => catalog.getByTestId("catalog-in-cart").textContent()).toBe("1");
    await page.context().close();
  });

  it("the page never asks for the whole catalog", async () => {
    const context = await newContext(browser);
    await seedStorage(context, signedIn());
    await installHostAdapter(context, plain);
    const page = await context.newPage();
    const asked: unknown[] = [];
    page.on("request", (r) => {
      if (!r.url().endsWith("/__bridge")) return;
      const body = r.postDataJSON() as { cmd: string; args: Record<string, unknown> };
      if (body.cmd === "erp_list_products") asked.push(body.args);
    });
    await page.goto(`${plain.url}/#/pos`);
    await page.getByTestId("barcode-input").waitFor();
    await page.keyboard.press("F1");
    await search(page, "tişört");
    await page.getByRole("button", { name: "Katalog" }).click();
    await page.getByTestId("catalog-card").first().waitFor();
    expect(asked.length).toBeGreaterThan(0);
    for (const args of asked) expect(args).toMatchObject({ limit: expect.any(Number) });
    await context.close();
  });
});

describe("credit over the limit", () => {
  async function payOnCredit(page: Page) {
    await page.getByRole("button", { name: "Veresiye Yaz: Limitli Leyla" }).click();
    await page.getByTestId("payment-confirm").click();
    return page.getByRole("alertdialog");
  }

  it("without a configured PIN: the reason and only Vazgeç; nothing is recorded", async () => {
    const page = await openTill(plain);
    const before = hostSql<{ n: number }>(plain, "SELECT COUNT(*) AS n FROM sales")[0]!.n;
    await chooseCustomer(page, "Limitli Leyla");
    await scanBelt(page);
    const question = await payOnCredit(page);
    await question.waitFor();
    const text = await question.textContent();
    expect(text).toContain("Müşteri kredi limiti aşıldı (Yeni Bakiye: 249,90 TL, Limit: 100,00 TL).");
    expect(text).not.toContain("LIMIT_EXCEEDED");
    expect(text).not.toContain("PIN");
    expect(await question.locator('[data-confirm="yes"]').count()).toBe(0);
    expect(await question.getByTestId("manager-pin").count()).toBe(0);
    await question.getByRole("button", { name: "Vazgeç" }).click();
    await expect.poll(() => page.getByRole("alertdialog").count()).toBe(0);
    expect(await page.getByTestId("cart-row").count()).toBe(1);
    expect(hostSql<{ n: number }>(plain, "SELECT COUNT(*) AS n FROM sales")[0]!.n).toBe(before);
    await page.context().close();
  });

  it("with a configured PIN: a wrong PIN is refused and records nothing; the right one records the sale once", async () => {
    const page = await openTill(withPin);
    const sent: string[] = [];
    page.on("request", (r) => {
      if (r.url().endsWith("/__bridge") && (r.postData() ?? "").includes('"record_sale"')) sent.push(r.postData() ?? "");
    });
    await chooseCustomer(page, "Limitli Leyla");
    await scanBelt(page);
    let question = await payOnCredit(page);
    await question.getByTestId("manager-pin").waitFor();
    expect(await question.textContent()).toContain("Devam etmek için yönetici PIN kodu gereklidir.");
    expect(await question.textContent()).not.toContain("LIMIT_EXCEEDED");
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("manager-pin");
    await page.keyboard.type("1111");
    await page.keyboard.press("Enter");
    question = page.getByRole("alertdialog");
    await question.getByTestId("pin-refused").waitFor();
    expect(await question.getByTestId("pin-refused").textContent()).toBe(
      "Doğrulama Hatası: Geçersiz veya yapılandırılmamış yetki PIN kodu! Limit aşımına izin verilmedi.",
    );
    expect(hostSql<{ n: number }>(withPin, "SELECT COUNT(*) AS n FROM sales WHERE account_id = 'acc-lim'")[0]!.n).toBe(0);
    await question.getByTestId("manager-pin").fill(PIN);
    await question.getByRole("button", { name: "PIN ile Onayla" }).click();
    await expect.poll(() => status(page), { timeout: 15_000 }).toMatch(/^Fiş #K01\d{13} başarıyla kesildi\.$/);
    expect(hostSql<{ n: number; b: number }>(withPin, "SELECT COUNT(*) AS n, MAX(a.current_balance) AS b FROM sales s JOIN accounts a ON a.id = s.account_id WHERE s.account_id = 'acc-lim'")).toEqual([
      { n: 1, b: 24990 },
    ]);
    // The PIN went only with the sale it lifted, and never to the page's storage.
    expect(sent.filter((b) => b.includes(PIN)).length).toBe(1);
    expect(await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }))).not.toContain(PIN);
    await page.context().close();
  });
});

describe("the payment dialog", () => {
  it("the cash buttons add to the amount received", async () => {
    const page = await openTill(plain);
    await scanBelt(page);
    await page.getByRole("button", { name: "Kredi Kartı" }).click();
    await page.locator('[data-method="CASH"]').click();
    await expect.poll(() => page.locator("#cash-received").inputValue()).toBe("249,90");
    await page.getByRole("button", { name: "+₺100,00" }).click();
    await page.getByRole("button", { name: "+₺100,00" }).click();
    await page.getByRole("button", { name: "+₺500,00" }).click();
    expect(await page.locator("#cash-received").inputValue()).toBe("949,90");
    expect(await page.getByTestId("cash-change").textContent()).toBe("Verilecek Para Üstü:₺700,00");
    await page.context().close();
  });
});

describe("a small window", () => {
  it.each([
    [1024, 768],
    [1366, 768],
  ])("at %d×%d the amount due and every payment button are in view, whole", async (width, height) => {
    const page = await openTill(plain, { width, height });
    await chooseCustomer(page, "Limitli Leyla");
    await scanBelt(page);
    for (const target of [
      page.getByTestId("net-total"),
      page.getByRole("button", { name: "Hızlı Nakit" }),
      page.getByRole("button", { name: "Kredi Kartı" }),
      page.getByRole("button", { name: "Veresiye Yaz: Limitli Leyla" }),
    ]) {
      const whole = await target.evaluate((el) => {
        const r = el.getBoundingClientRect();
        if (r.width === 0 || r.height === 0 || r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) return false;
        // Nothing cuts it off: near each corner (inside its rounding) the
        // element itself shows.
        const d = Math.min(12, r.width / 4, r.height / 4);
        return [
          [r.left + d, r.top + d],
          [r.right - d, r.top + d],
          [r.left + d, r.bottom - d],
          [r.right - d, r.bottom - d],
        ].every(([x, y]) => el.contains(document.elementFromPoint(x!, y!)));
      });
      expect(whole, `${await target.textContent()} at ${width}×${height}`).toBe(true);
    }
    // The credit button's text is not cut short.
    const credit = page.getByRole("button", { name: "Veresiye Yaz: Limitli Leyla" }).locator("span");
    expect(await credit.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
    await page.context().close();
  });
});
