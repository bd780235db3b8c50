// A sign-in whose account has cloud data, restored into the real core (the
// test-only host): exactly the cloud's live products and accounts arrive,
// a record deleted here stays deleted, and hostile values are refused row by
// row with notices without touching anything else.
import { execFileSync } from "node:child_process";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { newContext, seedStorage } from "./support/browser";
import { CloudFake } from "./support/cloud-fake";
import { hostCall, installHostAdapter, keepBrowserOpens, openedUrl, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 120_000 });

const UID = "uid-restore-1";
let host: PageHost;
beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
});
afterAll(async () => {
  await host?.close();
});

function sql<T>(query: string): T[] {
  const out = execFileSync("sqlite3", ["-json", host.dbPath, query], { encoding: "utf8" });
  return out.trim() === "" ? [] : (JSON.parse(out) as T[]);
}

// Signs in as the account whose space `fake` holds and takes its data in.
async function signInAndImport(fake: CloudFake): Promise<BrowserContext> {
  const context = await newContext(browser);
  await installHostAdapter(context, host);
  await keepBrowserOpens(context);
  await fake.install(context);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/`);
  await page.getByTestId("signin-button").click();
  await expect.poll(() => openedUrl(page)).toContain("session=pv_");
  await fake.approveAsWeb(await openedUrl(page), UID, { fields: { storeName: "Moda Butik" } });
  await page.getByText("Bulut Verileriniz Bulundu!").waitFor();
  await page.getByRole("button", { name: "Bulut Verilerini İçe Aktar (Önerilen)" }).click();
  await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor({ timeout: 30_000 });
  return context;
}

it("restores the cloud's live products and accounts, keeps a deleted one out and refuses hostile rows", async () => {
  const fake = new CloudFake();
  const space = ["artifacts", "pelvaro-pos", "users", UID];
  const products: Record<string, Record<string, unknown>> = {
    "cp-1": { name: "Keten Gömlek", price: 459.9, costPrice: 200, vatRate: 10, barcode: "8690000000101", stock: 5 },
    "cp-2": { name: "Kot Pantolon", price: "899,90", vatRate: 20, stock: 2 },
    "cp-3": { name: "Yün Kazak", price: 350, vatRate: 18, minStock: 1 },
    "cp-tomb": { name: "Silinen Ürün", price: 10 },
    "cp-off": { name: "Pasif Ürün", price: 10, isActive: false },
    "cp-nan": { name: "NaN Fiyat", price: Number.NaN },
    "cp-inf": { name: "Sonsuz Fiyat", price: "1e309" },
    "cp-neg": { name: "Eksi Fiyat", price: -10 },
    "cp-big": { name: "x".repeat(10 * 1024 * 1024), price: 1 },
  };
  for (const [id, p] of Object.entries(products)) fake.seed([...space, "products", id], { id, ...p });
  fake.seed([...space, "customers", "cc-1"], { id: "cc-1", name: "Ayşe Yılmaz", balance: 25, phone: "0555 000 00 00" });
  fake.seed([...space, "customers", "cc-inf"], { id: "cc-inf", name: "Sonsuz Bakiye", balance: Number.POSITIVE_INFINITY });

  const context = await newContext(browser);
  await seedStorage(context, {
    pelvaro_deleted_product_tombstones: JSON.stringify([{ id: "cp-tomb", deletedAt: "2025-01-01T00:00:00.000Z" }]),
  });
  await installHostAdapter(context, host);
  await keepBrowserOpens(context);
  await fake.install(context);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/`);
  expect(sql<{ n: number }>("SELECT COUNT(*) AS n FROM products")[0]!.n).toBe(0);

  await page.getByTestId("signin-button").click();
  await expect.poll(() => openedUrl(page)).toContain("session=pv_");
  await fake.approveAsWeb(await openedUrl(page), UID, { fields: { storeName: "Moda Butik" } });
  await page.getByText("Bulut Verileriniz Bulundu!").waitFor();
  expect(sql<{ value: string }>("SELECT value FROM _system_meta WHERE key = 'owner_uid'")).toEqual([{ value: UID }]);

  await page.getByRole("button", { name: "Bulut Verilerini İçe Aktar (Önerilen)" }).click();
  await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor({ timeout: 30_000 });
  // One notice for each refused row, naming it and the reason.
  const text = (await page.locator("body").textContent()) ?? "";
  for (const part of [
    "NaN Fiyat: Satış fiyatı geçerli bir tutar değil",
    "Sonsuz Fiyat: Satış fiyatı geçerli bir tutar değil",
    "Eksi Fiyat: Satış fiyatı negatif olamaz",
    "Ürün adı çok uzun (10485760 karakter, en çok 300)",
    "Sonsuz Bakiye: Bakiye geçerli bir tutar değil",
  ]) {
    expect(text).toContain(part);
  }

  const rows = sql<{ id: string; name: string; sale_price: number; purchase_price: number; vat_rate: number }>(
    "SELECT id, name, sale_price, purchase_price, vat_rate FROM products ORDER BY id",
  );
  expect(rows).toEqual([
    { id: "cp-1", name: "Keten Gömlek", sale_price: 45990, purchase_price: 20000, vat_rate: 1000 },
    { id: "cp-2", name: "Kot Pantolon", sale_price: 89990, purchase_price: 0, vat_rate: 2000 },
    { id: "cp-3", name: "Yün Kazak", sale_price: 35000, purchase_price: 0, vat_rate: 1800 },
  ]);
  expect(sql("SELECT barcode FROM barcodes WHERE variant_id = 'cp-1'")).toEqual([{ barcode: "8690000000101" }]);
  const accounts = sql<{ id: string; credit_limit: number; current_balance: number }>(
    "SELECT id, credit_limit, current_balance FROM accounts WHERE id <> 'acc-retail-generic' ORDER BY id",
  );
  expect(accounts).toEqual([{ id: "cc-1", credit_limit: 1_000_000, current_balance: 2500 }]);

  await context.close();
});

it("a newer cloud copy of a local product replaces only its first barcode and keeps the others", async () => {
  await hostCall(host, "erp_create_product", {
    payload: {
      id: "lp-9",
      product_type: "TICARI_MAL",
      code: "URN-LP9",
      name: "Çizgili Tişört",
      category_id: null,
      brand_id: null,
      unit_id: "unit-adet",
      vat_rate: 1000,
      purchase_price: 10000,
      sale_price: 25000,
      min_stock_level: 5,
      barcodes: ["8690000000200", "8690000000217"],
    },
  });
  const fake = new CloudFake();
  const space = ["artifacts", "pelvaro-pos", "users", UID];
  fake.seed([...space, "products", "lp-9"], {
    id: "lp-9",
    name: "Çizgili Tişört",
    price: 299.9,
    costPrice: 100,
    vatRate: 10,
    barcode: "8690000000309",
    updatedAt: "2099-01-01T00:00:00.000Z",
  });

  const context = await signInAndImport(fake);

  expect(sql("SELECT sale_price FROM products WHERE id = 'lp-9'")).toEqual([{ sale_price: 29990 }]);
  expect(sql("SELECT barcode FROM barcodes WHERE variant_id = 'lp-9' ORDER BY barcode")).toEqual([
    { barcode: "8690000000217" },
    { barcode: "8690000000309" },
  ]);

  await context.close();
});

it("a local account changed after its cloud copy keeps its values; one changed before takes the cloud's", async () => {
  // Both were created long before the cloud copies; they differ in their last change.
  const created = Date.parse("2020-01-01T00:00:00Z") / 1000;
  const cases: [string, string, number][] = [
    ["la-edited", "Deniz Tekstil", Date.parse("2030-01-01T00:00:00Z") / 1000],
    ["la-stale", "Ege Kumaş", Date.parse("2021-01-01T00:00:00Z") / 1000],
  ];
  const fake = new CloudFake();
  for (const [id, name, changed] of cases) {
    await hostCall(host, "erp_create_account", {
      payload: { id, account_type: "CUSTOMER", code: id.toUpperCase(), name, phone: "0555 111 11 11", credit_limit: 0, initial_balance: 0 },
    });
    sql(`UPDATE accounts SET created_at = ${created}, updated_at = ${changed} WHERE id = '${id}'`);
    fake.seed(["artifacts", "pelvaro-pos", "users", UID, "customers", id], {
      id,
      name,
      phone: "0555 999 99 99",
      updatedAt: "2025-06-01T00:00:00.000Z",
    });
  }

  const context = await signInAndImport(fake);

  expect(sql("SELECT id, phone FROM accounts WHERE id LIKE 'la-%' ORDER BY id")).toEqual([
    { id: "la-edited", phone: "0555 111 11 11" },
    { id: "la-stale", phone: "0555 999 99 99" },
  ]);
  await context.close();
});
