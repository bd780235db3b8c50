// The back office against the real core (the test-only host): a model is
// counted by its variants where the list shows their pieces; a product with
// history is removed and its stock rows, barcode and transfer lines stay;
// two tabs on one product: the later save of the older form is refused; the
// accounts page's cards show the shop's figures under every filter.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import { formatKurus, formatSignedKurus } from "../../src/lib/money";
import { signedIn } from "./support/browser";
import { loseNext } from "./support/lose-answer";
import { hostCall, hostSql, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 120_000 });

let host: PageHost;
beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
});
afterAll(async () => {
  await host?.close();
});

const sql = <T>(query: string): T[] => hostSql<T>(host, query);

async function inventory(): Promise<Page> {
  const storage = { pelvaro_store_settings: JSON.stringify({ multiWarehouseEnabled: true }) };
  const { page } = await openOnHost(browser, host, "/inventory", signedIn(storage));
  await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor();
  return page;
}
const row = (page: Page, code: string) => page.getByTestId("product-row").filter({ hasText: code });
const status = (page: Page, text: string) => page.getByTestId("inventory-status").getByText(text).waitFor();

it("a model is counted by its variants where the list shows their pieces; nothing doubles", async () => {
  const id = await hostCall<string>(
    host,
    "erp_create_product",
    productPayload({ product_type: "VARIANT", code: "MDL-POP", name: "Poplin Elbise", barcodes: ["8690000750011"], initial_stock: 0 }),
  );
  await hostCall(host, "erp_create_product", productPayload({ code: "SIDE-1", name: "Yan Ürün", barcodes: ["8690000750066"] }));
  await hostCall(host, "batch_create_matrix_variants", {
    request: { template_id: id, variants: [{ color: "Lacivert", size: "S", quantity: 7 }, { color: "Lacivert", size: "M", quantity: 12 }] },
  });
  const page = await inventory();
  await expect.poll(() => row(page, "MDL-POP").getByTestId("stock-cell").textContent()).toBe("19 ADET");

  await row(page, "MDL-POP").getByRole("button", { name: "Depo Fiili Stok Sayımı / Düzeltme" }).click();
  const dialog = page.getByTestId("count-dialog");
  await expect.poll(() => dialog.getByTestId("count-expected").textContent()).toBe("19 ADET");
  expect(await dialog.getByTestId("count-model-note").textContent()).toContain("varyantlarında");
  // Only the default warehouse holds a model's pieces.
  expect(await dialog.locator('select[name="countWarehouse"] option').count()).toBe(1);
  await dialog.getByLabel(/^Sayılan .*-M/).fill("10");
  await expect.poll(() => dialog.getByTestId("count-counted").textContent()).toBe("17 ADET");
  await dialog.getByRole("button", { name: "Sayımı Onayla & Stoğu Güncelle" }).click();
  await dialog.waitFor({ state: "detached" });
  await expect.poll(() => row(page, "MDL-POP").getByTestId("stock-cell").textContent()).toBe("17 ADET");

  expect(sql(`SELECT COUNT(*) AS n FROM warehouse_stocks WHERE product_id = '${id}'`)).toEqual([{ n: 0 }]);
  expect(sql(`SELECT SUM(stock_quantity) AS pieces FROM product_variants WHERE template_id = '${id}'`)).toEqual([{ pieces: 17 }]);
  expect(sql(`SELECT COUNT(*) AS n, SUM(difference_qty) AS d FROM stock_count_lines WHERE product_id = '${id}' AND variant_id IS NOT NULL`)).toEqual([
    { n: 2, d: -2 },
  ]);

  // A model row left by an earlier count folds into no figure of the list.
  sql(`INSERT INTO warehouse_stocks (id, warehouse_id, product_id, variant_id, quantity, updated_at) VALUES ('ws-stray', 'wh-01', '${id}', NULL, 19, 1)`);
  await page.reload();
  await expect.poll(() => row(page, "MDL-POP").getByTestId("stock-cell").textContent()).toBe("17 ADET");
  // The bulk entry sets product rows: the model is not offered there.
  await page.getByRole("button", { name: "Toplu Stok" }).click();
  const bulk = page.getByTestId("bulk-stock-dialog");
  await expect.poll(() => bulk.getByTestId("bulk-row").count()).toBeGreaterThan(0);
  expect(await bulk.getByLabel("Poplin Elbise yeni stok").count()).toBe(0);
  await page.context().close();
});

it("a product with history is only deactivated: its stock rows, barcode and transfer lines stay", async () => {
  const id = await hostCall<string>(host, "erp_create_product", productPayload({ code: "REM-1", name: "Keten Ceket", barcodes: ["8690000750028"], initial_stock: 22 }));
  const fresh = await hostCall<string>(host, "erp_create_product", productPayload({ code: "REM-2", name: "Yeni Kemer", barcodes: ["8690000750035"], initial_stock: 0 }));
  const transfer = await hostCall<string>(host, "erp_execute_stock_transfer", { fromWarehouseId: "wh-01", toWarehouseId: "wh-02", productId: id, quantity: 5 });
  const page = await inventory();

  await row(page, "REM-1").getByRole("button", { name: "Ürünü Kaldır (geçmişi olan pasifleştirilir, olmayan silinir)" }).click();
  let dialog = page.getByTestId("product-delete-dialog");
  await expect.poll(() => dialog.getByTestId("product-delete-question").textContent()).toContain("pasifleştirilir");
  await dialog.getByRole("button", { name: "Pasifleştir (Geçmişi Korunur)" }).click();
  await status(page, "Ürün pasifleştirildi: Keten Ceket");
  expect(sql(`SELECT is_active FROM products WHERE id = '${id}'`)).toEqual([{ is_active: 0 }]);
  expect(sql(`SELECT SUM(quantity) AS q FROM warehouse_stocks WHERE product_id = '${id}'`)).toEqual([{ q: 22 }]);
  expect(sql(`SELECT product_id, quantity FROM stock_transfer_lines WHERE transfer_id = '${transfer}'`)).toEqual([{ product_id: id, quantity: 5 }]);
  expect(sql("SELECT variant_id FROM barcodes WHERE barcode = '8690000750028'")).toEqual([{ variant_id: id }]);
  // Brought back, it has its pieces and its barcode as they were.
  await hostCall(host, "erp_reactivate_product", { productId: id, initialStock: null, barcode: null });
  expect(sql(`SELECT warehouse_id, quantity FROM warehouse_stocks WHERE product_id = '${id}' ORDER BY warehouse_id`)).toEqual([
    { warehouse_id: "wh-01", quantity: 17 },
    { warehouse_id: "wh-02", quantity: 5 },
  ]);

  // Without history the question says it will be deleted.
  await row(page, "REM-2").getByRole("button", { name: "Ürünü Kaldır (geçmişi olan pasifleştirilir, olmayan silinir)" }).click();
  dialog = page.getByTestId("product-delete-dialog");
  await expect.poll(() => dialog.getByTestId("product-delete-question").textContent()).toContain("kalıcı olarak silinecek");
  await dialog.getByRole("button", { name: "Kalıcı Olarak Sil" }).click();
  await status(page, "Ürün silindi: Yeni Kemer");
  expect(sql(`SELECT COUNT(*) AS n FROM products WHERE id = '${fresh}'`)).toEqual([{ n: 0 }]);
  await page.context().close();
});

it("two tabs on one product: the older form's save is refused and writes nothing", async () => {
  const id = await hostCall<string>(host, "erp_create_product", productPayload({ code: "TAB-1", name: "Eski Ad", barcodes: ["8690000750042"], sale_price: 20000 }));
  const a = await inventory();
  const b = await inventory();
  for (const page of [a, b]) await row(page, "TAB-1").getByRole("button", { name: "Ürün Kimlik Kartını Düzenle" }).click();
  const formA = a.getByTestId("product-edit-dialog");
  const formB = b.getByTestId("product-edit-dialog");
  await formA.locator('input[name="name"]').fill("Yeni Ad");
  await formA.getByRole("button", { name: "Kimlik Değişikliklerini Kaydet" }).click();
  await formA.waitFor({ state: "detached" });
  await formB.locator('input[name="saleLira"]').fill("350,00");
  await formB.getByRole("button", { name: "Kimlik Değişikliklerini Kaydet" }).click();
  await status(b, "Güncelleme hatası: Doğrulama Hatası: Bu ürün başka bir pencerede değiştirildi; yeniden açın");
  expect(sql(`SELECT name, sale_price FROM products WHERE id = '${id}'`)).toEqual([{ name: "Yeni Ad", sale_price: 20000 }]);
  for (const page of [a, b]) await page.context().close();
});

it("a product edit whose answer was lost is found saved, not offered again nor refused", async () => {
  const id = await hostCall<string>(host, "erp_create_product", productPayload({ code: "LOST-1", name: "Kayıp Yanıt", barcodes: ["8690000750059"] }));
  const page = await inventory();
  await row(page, "LOST-1").getByRole("button", { name: "Ürün Kimlik Kartını Düzenle" }).click();
  const form = page.getByTestId("product-edit-dialog");
  await form.locator('input[name="name"]').fill("Bulunan Yanıt");
  const lost = await loseNext(page, "erp_update_product");
  await form.getByRole("button", { name: "Kimlik Değişikliklerini Kaydet" }).click();
  await lost();
  await status(page, "Ürün güncellendi: Bulunan Yanıt");
  expect(sql(`SELECT name FROM products WHERE id = '${id}'`)).toEqual([{ name: "Bulunan Yanıt" }]);
  await page.context().close();
});

it("two tabs on one account card: the older form's save is refused and writes nothing", async () => {
  const id = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "CUSTOMER", code: "CAR-TAB", name: "Eski Ünvan", tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0 },
  });
  const open = async () => {
    const { page } = await openOnHost(browser, host, "/accounts", signedIn());
    await page.getByRole("heading", { level: 1, name: "Cari Hesap Yönetimi" }).waitFor();
    await page.locator("tr", { has: page.getByText("CAR-TAB", { exact: true }) }).getByRole("button", { name: "Düzenle" }).click();
    return { page, form: page.getByTestId("account-card-dialog") };
  };
  const a = await open();
  const b = await open();
  await a.form.locator('input[name="name"]').fill("Yeni Ünvan");
  await a.form.getByRole("button", { name: "Değişiklikleri Kaydet" }).click();
  await a.form.waitFor({ state: "detached" });
  await b.form.locator('input[name="phone"]').fill("05321234567");
  await b.form.getByRole("button", { name: "Değişiklikleri Kaydet" }).click();
  await expect.poll(() => b.page.getByText("başka bir pencerede değiştirildi; yeniden açın").count()).toBeGreaterThan(0);
  expect(sql(`SELECT name, phone FROM accounts WHERE id = '${id}'`)).toEqual([{ name: "Yeni Ünvan", phone: null }]);
  for (const t of [a, b]) await t.page.context().close();
});

describe("the accounts page's cards", () => {
  it("show the shop's figures under every filter, an archived debtor included", async () => {
    const account = (type: string, code: string, name: string, balance: number) =>
      hostCall<string>(host, "erp_create_account", {
        payload: { account_type: type, code, name, tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0, initial_balance: balance },
      });
    await account("CUSTOMER", "CAR-K-1", "Borçlu Müşteri", 100000);
    const archived = await account("CUSTOMER", "CAR-K-2", "Arşiv Müşteri", 25000);
    await account("SUPPLIER", "CAR-T-1", "Alacaklı Tedarikçi", -40000);
    sql(`UPDATE accounts SET is_active = 0 WHERE id = '${archived}'`);
    const m = await hostCall<{ total_customer_receivables_kurus: number; total_supplier_payables_kurus: number }>(host, "erp_get_dashboard_metrics");
    expect(m.total_customer_receivables_kurus).toBeGreaterThanOrEqual(125000);
    const want = {
      receivables: formatKurus(m.total_customer_receivables_kurus),
      payables: formatKurus(m.total_supplier_payables_kurus),
      net: formatSignedKurus(m.total_customer_receivables_kurus - m.total_supplier_payables_kurus),
    };
    const { page } = await openOnHost(browser, host, "/accounts", signedIn());
    await page.getByRole("heading", { level: 1, name: "Cari Hesap Yönetimi" }).waitFor();
    const card = (name: string) => page.getByTestId(`summary-${name}`);
    const cases: [string, string, string, string][] = [
      ["Tümü", "Aktif Cariler", "Aktif Müşteri", "Aktif Tedarikçi"],
      ["Müşteriler", "Aktif Cariler", "Aktif Müşteri", "Tedarikçi sayısı filtre dışında"],
      ["Tedarikçiler", "Arşiv Dahil (Tümü)", "Müşteri sayısı filtre dışında", "Aktif Tedarikçi"],
      ["Müşteriler", "Arşiv Dahil (Tümü)", "Aktif Müşteri", "Tedarikçi sayısı filtre dışında"],
    ];
    for (const [type, scope, customers, suppliers] of cases) {
      await page.getByRole("button", { name: type, exact: true }).click();
      await page.getByRole("button", { name: scope, exact: true }).click();
      for (const name of ["receivables", "payables", "net"] as const) {
        await expect.poll(() => card(name).getByTestId(`summary-${name}-value`).textContent(), { message: `${type} ${scope} ${name}` }).toBe(want[name]);
      }
      expect(await card("receivables").textContent()).toContain(customers);
      expect(await card("payables").textContent()).toContain(suppliers);
    }
    await page.context().close();
  });
});

it("a supplier's CSV in the Turkish Windows code page is imported with its names and critical stock right", async () => {
  const text = "Stok Kodu;Ürün Adı;Satış Fiyatı;Stok Miktarı;Kritik Stok\r\nCSV-1;Çiğdem Şal;120,50;4;2\r\nCSV-2;Işıklı Gömlek;99;7;0\r\n";
  const code: Record<string, number> = { Ç: 0xc7, ç: 0xe7, Ğ: 0xd0, ğ: 0xf0, İ: 0xdd, ı: 0xfd, Ö: 0xd6, ö: 0xf6, Ş: 0xde, ş: 0xfe, Ü: 0xdc, ü: 0xfc };
  const buffer = Buffer.from([...text].map((ch) => code[ch] ?? ch.charCodeAt(0)));
  const page = await inventory();
  await page.getByRole("button", { name: "Excel / AI" }).click();
  const dialog = page.getByTestId("import-dialog");
  await dialog.getByTestId("ai-switch").uncheck();
  await dialog.getByTestId("import-file").setInputFiles({ name: "tedarikci.csv", mimeType: "text/csv", buffer });
  await expect.poll(() => dialog.getByTestId("import-encoding").inputValue()).toBe("windows-1254");
  await expect.poll(() => dialog.getByTestId("import-row").count()).toBe(2);
  expect((await dialog.getByTestId("import-row").allInnerTexts()).join(" ")).toContain("Çiğdem Şal");
  // Read as UTF-8 on request the names break; back to the detected one they are right again.
  await dialog.getByTestId("import-encoding").selectOption("utf-8");
  await expect.poll(async () => (await dialog.getByTestId("import-row").allInnerTexts()).join(" ")).toContain("\uFFFD");
  await dialog.getByTestId("import-encoding").selectOption("windows-1254");
  await expect.poll(async () => (await dialog.getByTestId("import-row").allInnerTexts()).join(" ")).toContain("Işıklı Gömlek");
  await dialog.getByRole("button", { name: "2 Ürünü Sisteme Kaydet" }).click();
  await expect.poll(() => dialog.count()).toBe(0);
  expect(sql("SELECT code, name, min_stock_level FROM products WHERE code LIKE 'CSV-%' ORDER BY code")).toEqual([
    { code: "CSV-1", name: "Çiğdem Şal", min_stock_level: 2 },
    { code: "CSV-2", name: "Işıklı Gömlek", min_stock_level: 0 },
  ]);
  await page.context().close();
});

it("a file above the import's limit is refused at once, in Turkish", async () => {
  const page = await inventory();
  await page.getByRole("button", { name: "Excel / AI" }).click();
  const dialog = page.getByTestId("import-dialog");
  await dialog.getByTestId("import-file").setInputFiles({ name: "buyuk.csv", mimeType: "text/csv", buffer: Buffer.alloc(21 * 1024 * 1024, 0x41) });
  await expect.poll(() => dialog.getByTestId("import-message").textContent()).toContain("çok büyük (21 MB): içe aktarma en fazla 20 MB büyüklüğünde dosya okur");
  expect(await dialog.getByTestId("import-row").count()).toBe(0);
  await page.context().close();
});
