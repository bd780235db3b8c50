// The settings against the real core (the test-only host): the printers of
// a private CUPS server, the printer test reaching one of them, and the
// catalog's archive and restore of a product that a sale uses; a refused
// save that keeps what was typed.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { LoopbackPrinter } from "./support/loopback-printer";
import { hostCall, hostSql, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";

const QUEUE = "Pelvaro_Ayar_Fis";
vi.setConfig({ testTimeout: 90_000 });

let host: PageHost;
const printer = new LoopbackPrinter();

beforeAll(async () => {
  const port = await printer.listen();
  host = await startPageHost(inject("distDir"), { cupsQueues: { [QUEUE]: port } });
});
afterAll(async () => {
  await Promise.all([host?.close(), printer.close()]);
});

const sql = <T>(query: string) => hostSql<T>(host, query);

async function open(route: string): Promise<{ context: BrowserContext; page: Page }> {
  return openOnHost(browser, host, route);
}

it("the hardware section lists the CUPS queues through the core and the printer test reaches the chosen one", async () => {
  const { context, page } = await open("/settings?tab=hardware");
  const choice = page.locator('select[name="printerName"]');
  await choice.waitFor();
  expect(await choice.locator("option").allTextContents()).toEqual(["Yazıcı seçilmedi (fiş basılmaz)", `${QUEUE} (Termal / Yerel)`]);
  expect(await choice.inputValue()).toBe("");
  await choice.selectOption(QUEUE);
  expect(await page.getByTestId("printer-count").textContent()).toBe("Sistemde algılanan 1 yazıcı listelendi.");

  await page.getByRole("button", { name: "Yazıcıyı Test Et" }).click();
  await page.locator('[data-notice-type="success"]').getByText("Test Fişi Gönderildi").waitFor({ timeout: 20_000 });
  await expect.poll(() => /TEST-\d{5}/.test(printer.received.toString("latin1")), { timeout: 15_000 }).toBe(true);
  expect(printer.received.toString("latin1")).toContain("Kasa #01 (Test)");
  await context.close();
});

async function createProduct(code: string, name: string, barcode: string): Promise<string> {
  return hostCall<string>(host, "erp_create_product", {
    payload: {
      product_type: "SIMPLE",
      code,
      name,
      unit_id: "unit-adet",
      vat_rate: 1000,
      purchase_price: 20000,
      sale_price: 45990,
      min_stock_level: 0,
      barcodes: [barcode],
      initial_stock: 5,
    },
  });
}

const tombstones = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("pelvaro_deleted_product_tombstones") ?? "[]") as { id: string }[]);

it("archiving makes a product inactive with its stock and barcode kept and a tombstone; restoring brings it back as it was", async () => {
  const sold = await createProduct("URN-8001", "Yün Kazak", "8690000080016");
  const unused = await createProduct("URN-8002", "Kaşe Kaban", "8690000080023");
  await hostCall(host, "record_sale", {
    sale: {
      id: "sale-settings-1",
      receipt_no: "K0120260000000001",
      total_gross: 45990,
      total_vat: 4181,
      total_discount: 0,
      payment_method: "CASH",
      account_id: null,
      created_at: Math.floor(Date.now() / 1000),
      items: [
        { id: "si-1", variant_id: sold, barcode: "8690000080016", item_name: "Yün Kazak", quantity: 1, unit_price: 45990, vat_rate: 1000, vat_amount: 4181, line_total: 45990 },
      ],
    },
  });

  const { context, page } = await open("/settings?tab=catalog&type=products");
  const row = (id: string) => page.locator(`[data-product-id="${id}"]`);
  await row(sold).waitFor();
  expect(await row(sold).getByTestId("product-status").textContent()).toBe("Aktif Depoda (4)");
  expect(await row(sold).textContent()).toContain("8690000080016");

  await row(sold).getByRole("button", { name: "Arşivle" }).click();
  await page.getByRole("alertdialog").getByText('"Yün Kazak" (URN-8001) ürününü aktif depodan kaldırmak', { exact: false }).waitFor();
  await page.getByRole("alertdialog").getByRole("button", { name: "Depodan Kaldır" }).click();
  await page.locator('[data-notice-type="success"]').getByText('"Yün Kazak" aktif depo stoğundan kaldırıldı.').waitFor();
  await expect.poll(() => row(sold).getAttribute("data-active")).toBe("false");
  expect(await row(sold).getByTestId("product-status").textContent()).toBe("Depo Dışı / Arşiv");
  expect(await row(sold).textContent()).toContain("8690000080016");
  expect(sql<{ is_active: number }>(`SELECT is_active FROM products WHERE id = '${sold}'`)).toEqual([{ is_active: 0 }]);
  expect(sql<{ n: number }>(`SELECT SUM(quantity) AS n FROM warehouse_stocks WHERE product_id = '${sold}'`)).toEqual([{ n: 4 }]);
  expect((await tombstones(page)).map((t) => t.id)).toEqual([sold]);

  await row(sold).getByRole("button", { name: "Depoya Al" }).click();
  await page.locator('[data-notice-type="success"]').getByText('"Yün Kazak" (URN-8001) aktif depo stoğuna yeniden eklendi.').waitFor();
  await expect.poll(() => row(sold).getAttribute("data-active")).toBe("true");
  expect(await row(sold).getByTestId("product-status").textContent()).toBe("Aktif Depoda (4)");
  expect(sql<{ is_active: number }>(`SELECT is_active FROM products WHERE id = '${sold}'`)).toEqual([{ is_active: 1 }]);
  expect(await tombstones(page)).toEqual([]);

  await row(unused).getByRole("button", { name: "Arşivle" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Depodan Kaldır" }).click();
  await expect.poll(() => row(unused).getAttribute("data-active")).toBe("false");
  expect(sql(`SELECT id, is_active FROM products WHERE id = '${unused}'`)).toEqual([{ id: unused, is_active: 0 }]);
  expect(await row(unused).textContent()).toContain("8690000080023");
  expect((await tombstones(page)).map((t) => t.id)).toEqual([unused]);
  await context.close();
});

it("a refused save keeps what was typed: a full browser storage, then a seller identity the core refuses", async () => {
  const { context, page } = await open("/settings?tab=business");
  // Storage refuses the settings object while the page says so, as a full disk quota does.
  await context.addInitScript(() => {
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k: string, v: string) {
      if (k === "pelvaro_store_settings" && (window as unknown as { __full?: boolean }).__full) {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      }
      return real.call(this, k, v);
    };
  });
  await page.reload();
  const name = page.locator('input[name="storeName"]');
  const tax = page.locator('input[name="taxNumber"]');
  await name.waitFor();
  const identity = () => sql("SELECT value FROM _system_meta WHERE key = 'seller_identity'");
  const before = identity();
  const save = page.getByRole("button", { name: "Kaydet", exact: true });
  const full = (on: boolean) => page.evaluate((v) => ((window as unknown as { __full: boolean }).__full = v), on);

  await full(true);
  await name.fill("Yeni Ad");
  await tax.fill("4830012345");
  await save.click();
  await page.locator('[data-notice-type="error"]').filter({ hasText: "Ayarlar Kaydedilemedi" }).waitFor();
  expect(await name.inputValue()).toBe("Yeni Ad");
  expect(await tax.inputValue()).toBe("4830012345");
  expect(identity()).toEqual(before);

  // Storage takes it now; the core refuses the tax number.
  await full(false);
  await tax.fill("123");
  await save.click();
  const refused = page.locator('[data-notice-type="error"]').filter({ hasText: "Fatura Satıcı Bilgileri Kaydedilemedi" });
  await refused.waitFor();
  expect(await refused.locator(".notice-message").textContent()).toMatch(/Vergi kimlik numarası 10 haneli VKN ya da 11 haneli TCKN olmalıdır\.$/);
  expect(await name.inputValue()).toBe("Yeni Ad");
  expect(await tax.inputValue()).toBe("123");
  expect(identity()).toEqual(before);
  await context.close();
});

it("a seller identity the core refuses stays in the form only: the stored settings and the A4 keep the seller it accepted", async () => {
  const customer = await hostCall<string>(host, "erp_create_account", {
    payload: { account_type: "CUSTOMER", code: "", name: "Deniz Tekstil", tax_office: "Kadıköy", tax_number: "1234567890", phone: null, email: null, address: "Moda Cad. 1", credit_limit: 0 },
  });
  const product = await createProduct("URN-8101", "Keten Gömlek", "8690000081013");
  await hostCall(host, "erp_save_invoice", {
    payload: {
      invoice_type: "SALE", invoice_no: "VRS202600009876", account_id: customer, warehouse_id: "wh-01", issue_date: Math.floor(Date.now() / 1000),
      due_date: null, notes: null,
      items: [{ product_id: product, variant_id: null, quantity: 1, unit_price: 45990, discount_rate: 0, tax_rate: 1000, title_snapshot: "Keten Gömlek", code_snapshot: "URN-8101", barcode_snapshot: null }],
    },
  });

  const { context, page } = await open("/settings?tab=business");
  const field = (name: string) => page.locator(`input[name="${name}"]`);
  const save = page.getByRole("button", { name: "Kaydet", exact: true });
  const kept = async () => JSON.parse((await page.evaluate(() => localStorage.getItem("pelvaro_store_settings"))) ?? "{}") as Record<string, unknown>;
  const identity = () => sql<{ value: string }>("SELECT value FROM _system_meta WHERE key = 'seller_identity'").map((r) => JSON.parse(r.value) as Record<string, unknown>);

  // Accepted: the browser keeps it too.
  await field("legalName").waitFor();
  await field("legalName").fill("Moda Butik Tekstil Ltd. Şti.");
  await field("taxNumber").fill("4830012345");
  await field("taxOffice").fill("Kadıköy");
  await save.click();
  await page.locator('[data-notice-type="success"]').getByText("Ayarlar Başarıyla Kaydedildi!").waitFor();
  expect(identity()[0]).toMatchObject({ legal_name: "Moda Butik Tekstil Ltd. Şti.", tax_number: "4830012345" });
  expect(await kept()).toMatchObject({ legalName: "Moda Butik Tekstil Ltd. Şti.", taxNumber: "4830012345" });

  // Refused: the typing stays in the form, the rest of the settings are
  // kept, the seller stays the accepted one.
  const before = identity();
  await page.locator('input[name="storeName"]').fill("Moda Butik Moda");
  await field("legalName").fill("Başka Unvan Ltd.");
  await field("taxNumber").fill("123");
  await save.click();
  await page.locator('[data-notice-type="error"]').filter({ hasText: "Fatura Satıcı Bilgileri Kaydedilemedi" }).waitFor();
  expect(await field("legalName").inputValue()).toBe("Başka Unvan Ltd.");
  expect(await field("taxNumber").inputValue()).toBe("123");
  expect(identity()).toEqual(before);
  expect(await kept()).toMatchObject({ storeName: "Moda Butik Moda", legalName: "Moda Butik Tekstil Ltd. Şti.", taxNumber: "4830012345" });

  // The A4 names the accepted seller.
  await page.goto(`${host.url}/#/invoices`);
  await page.getByTestId("invoice-row").first().click();
  const seller = page.getByTestId("invoice-seller");
  await seller.waitFor();
  const text = await seller.innerText();
  expect(text).toContain("Moda Butik Tekstil Ltd. Şti.");
  expect(text).toContain("Vergi Dairesi: Kadıköy\nVKN: 4830012345");
  expect(text).not.toContain("Başka Unvan");
  await context.close();
});

it("the cloud section shows the sales waiting for the head office, those refused for good and why, from the core", async () => {
  const refusal = "Sunucu HTTP 400 Bad Request döndürdü: geçersiz olay";
  sql(
    "INSERT INTO outbox_events (event_id, idempotency_key, aggregate_type, aggregate_id, payload, status, retry_count, " +
      "last_error, created_at, synced_at) VALUES " +
      "('evt-kuyruk-1', 'SALE:KUYRUK-1', 'SALE', 'KUYRUK-1', '{}', 'PENDING', 0, NULL, 1700000001, NULL), " +
      `('evt-kuyruk-2', 'SALE:KUYRUK-2', 'SALE', 'KUYRUK-2', '{}', 'DEAD_LETTER', 5, '${refusal}', 1700000002, NULL)`,
  );
  const [counts] = sql<{ pending: number; dead: number }>(
    "SELECT SUM(status = 'PENDING') AS pending, SUM(status = 'DEAD_LETTER') AS dead FROM outbox_events",
  );
  if (!counts) throw new Error("outbox_events could not be counted");
  const { context, page } = await open("/settings?tab=cloud");
  await page.getByTestId("outbox-pending").waitFor();
  expect(await page.getByTestId("outbox-pending").textContent()).toBe(String(counts.pending));
  expect(await page.getByTestId("outbox-dead").textContent()).toBe(String(counts.dead));
  expect(await page.getByTestId("outbox-last-error").textContent()).toBe(`Son hata: ${refusal}`);
  expect(await page.getByTestId("outbox-summary").textContent()).toBe(
    "Sunucunun kalıcı olarak reddettiği kayıtlar silinmez, bu kasanın veritabanında saklanır.",
  );
  await context.close();
});
