// The inventory page's warehouse and stock tools with the bridge fake:
// warehouses, transfers, counts and the bulk stock entry.
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { bridgeCalls, type FakeAnswer, type RecordedCall } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { browser } from "./support/shared-browser";
import { inventoryFixtures } from "./support/inventory-fixtures";

vi.setConfig({ testTimeout: 90_000 });

const MULTI = { pelvaro_store_settings: JSON.stringify({ multiWarehouseEnabled: true }) };
const stocks = (rows: [string, string, number][]) =>
  rows.map(([warehouse_id, product_id, quantity], i) => ({ id: `ws-${i}`, warehouse_id, product_id, quantity }));
// The shirt lies 7 in the main warehouse and 5 on the shop shelf (12 in all).
const STOCK_FIXTURES: Record<string, FakeAnswer> = {
  erp_get_warehouse_stocks: {
    byArg: "warehouseId",
    answers: { "wh-01": { ok: stocks([["wh-01", "prod-1", 7]]) }, "wh-02": { ok: stocks([["wh-02", "prod-1", 5]]) } },
    otherwise: { ok: [] },
  },
  erp_create_warehouse: { ok: { id: "wh-9", code: "D-09", name: "Yeni", is_default: false } },
  erp_delete_warehouse: { ok: null },
  erp_execute_bulk_stock_transfer: { ok: "TRF-1" },
  erp_execute_stock_count: { ok: "CNT-1" },
  erp_bulk_update_stocks: { ok: 1 },
};

async function open(extra: Record<string, FakeAnswer> = {}, storage: Record<string, string> = MULTI) {
  const opened = await openApp(browser, {
    storage: signedIn(storage),
    route: "/inventory",
    fixtures: inventoryFixtures({ ...STOCK_FIXTURES, ...extra }),
  });
  await opened.page.getByTestId("product-row").first().waitFor();
  return opened;
}
const callsOf = async (page: Page, cmd: string): Promise<RecordedCall[]> =>
  (await bridgeCalls(page)).filter((c) => c.cmd === cmd);
// The product list's reads of its pages (the categories' counts ask for no row).
const pageReads = async (page: Page) => (await callsOf(page, "erp_list_products")).filter((c) => typeof c.args.offset === "number" && c.args.limit !== 0);
const row = (page: Page, id: string) => page.locator(`[data-testid="product-row"][data-id="${id}"]`);
const lastNotice = (page: Page) => page.locator("[data-notice-id]").last();

it("hides the warehouse tools while the switch is off and shows them when settings turn it on", async () => {
  const { context, page } = await open({}, {});
  expect(await page.getByRole("button", { name: /^Depolar/ }).count()).toBe(0);
  expect(await row(page, "prod-1").getByRole("button", { name: "Depolar Arası Transfer Yap" }).count()).toBe(0);
  expect(await page.getByRole("button", { name: "Toplu Stok" }).count()).toBe(1);
  await page.evaluate(() => window.dispatchEvent(new CustomEvent("pelvaro_settings_changed", { detail: { multiWarehouseEnabled: true } })));
  await page.getByRole("button", { name: "Depolar (2)" }).waitFor();
  await page.getByTestId("warehouse-filter").selectOption("wh-02");
  await expect.poll(async () => (await pageReads(page)).at(-1)?.args).toEqual({ includeInactive: false, warehouseId: "wh-02", limit: 200, offset: 0 });
  await context.close();
});

describe("warehouses", () => {
  it("adds one, refuses the default and deletes another, moving a filter on it back to all", async () => {
    const { context, page } = await open();
    await page.getByTestId("warehouse-filter").selectOption("wh-02");
    await page.getByRole("button", { name: "Depolar (2)" }).click();
    const dialog = page.getByTestId("warehouses-dialog");
    expect(await dialog.getByRole("button", { name: "Depo Ekle" }).isDisabled()).toBe(true);
    await dialog.locator('input[name="warehouseName"]').fill(" Yeni Depo ");
    await dialog.getByRole("button", { name: "Depo Ekle" }).click();
    await page.getByText('"Yeni Depo" deposu başarıyla eklendi.').waitFor();
    expect((await callsOf(page, "erp_create_warehouse"))[0]!.args).toEqual({ code: "", name: "Yeni Depo", isDefault: false });
    expect(await dialog.locator('input[name="warehouseName"]').inputValue()).toBe("");
    // Only the other warehouse has a delete button; the default shows its badge.
    expect(await dialog.getByRole("button", { name: "Depoyu Sil" }).count()).toBe(1);
    await dialog.getByRole("button", { name: "Depoyu Sil" }).click();
    const confirm = page.getByTestId("confirm-backdrop");
    expect(await confirm.textContent()).toContain('"Mağaza Rafı" (D-02) deposunu silmek istediğinize emin misiniz?');
    await confirm.getByRole("button", { name: "Depoyu Sil" }).click();
    await page.getByText('"Mağaza Rafı" deposu başarıyla silindi.').waitFor();
    expect((await callsOf(page, "erp_delete_warehouse"))[0]!.args).toEqual({ warehouseId: "wh-02" });
    await expect.poll(async () => (await pageReads(page)).at(-1)?.args).toEqual({ includeInactive: false, limit: 200, offset: 0 });
    await context.close();
  });
});

describe("transfers", () => {
  it("starts from a row, follows the source's figures and sends the list", async () => {
    const { context, page } = await open();
    await row(page, "prod-2").getByRole("button", { name: "Depolar Arası Transfer Yap" }).click();
    const dialog = page.getByTestId("transfer-dialog");
    const item = dialog.getByTestId("transfer-item");
    await item.first().waitFor();
    expect(await dialog.locator('select[name="source"]').inputValue()).toBe("wh-01");
    expect(await dialog.locator('select[name="target"]').inputValue()).toBe("wh-02");
    // The belt has no row in the source: its list figure first, 0 once the rows are read.
    await expect.poll(() => item.first().getByTestId("transfer-source-stock").textContent()).toBe("0");
    await dialog.getByPlaceholder("Ad veya barkod ile ara...").fill("gömlek");
    await dialog.getByTestId("transfer-match").getByRole("button", { name: "Listeye Ekle" }).click();
    await expect.poll(() => item.count()).toBe(2);
    expect(await item.nth(1).getByTestId("transfer-source-stock").textContent()).toBe("7");
    const quantity = item.nth(1).getByLabel("Transfer miktarı");
    await quantity.fill("0");
    await expect.poll(() => quantity.inputValue()).toBe("0,001");
    await quantity.fill("0.5");
    await item.nth(1).getByRole("button", { name: "Azalt" }).click();
    await expect.poll(() => quantity.inputValue()).toBe("1");
    await quantity.fill("9");
    expect(await item.nth(1).getAttribute("data-over")).toBe("1");
    // Choosing the target as source moves the target to the other warehouse.
    await dialog.locator('select[name="source"]').selectOption("wh-02");
    await expect.poll(() => dialog.locator('select[name="target"]').inputValue()).toBe("wh-01");
    await expect.poll(() => item.nth(1).getByTestId("transfer-source-stock").textContent()).toBe("5");
    await dialog.getByRole("button", { name: "Toplu Transferi Tamamla (2 Kalem)" }).click();
    await page.getByText("2 kalem ürün [Mağaza Rafı] deposundan [Ana Depo] deposuna aktarıldı.").waitFor();
    expect((await callsOf(page, "erp_execute_bulk_stock_transfer"))[0]!.args).toEqual({
      fromWarehouseId: "wh-02",
      toWarehouseId: "wh-01",
      items: [
        { product_id: "prod-2", quantity: 1 },
        { product_id: "prod-1", quantity: 9 },
      ],
      notes: "Depolar arası stok transferi",
    });
    expect(await dialog.count()).toBe(0);
    await context.close();
  });

  it("a transfer the core refuses for want of stock names the product and its figures in Turkish, and stays as it was", async () => {
    const refusal = "Çıkış deposunda yeterli stok bulunmuyor: Slim Fit Gömlek (Mevcut: 7,00, İstenen: 20,00)";
    const { context, page } = await open({
      erp_execute_bulk_stock_transfer: { err: "Çıkış deposunda yeterli stok bulunmuyor (Ürün ID: prod-1, Mevcut: 7.00, İstenen: 20.00)" },
    });
    const lists = (await pageReads(page)).length;
    await row(page, "prod-1").getByRole("button", { name: "Depolar Arası Transfer Yap" }).click();
    const dialog = page.getByTestId("transfer-dialog");
    await dialog.getByLabel("Transfer miktarı").fill("20");
    await dialog.getByRole("button", { name: "Toplu Transferi Tamamla (1 Kalem)" }).click();
    await expect.poll(() => lastNotice(page).textContent()).toContain(refusal);
    expect(await lastNotice(page).textContent()).toContain("Transfer Hatası");
    expect(await lastNotice(page).textContent()).not.toMatch(/prod-1|7\.00|20\.00/);
    expect(await dialog.getByTestId("transfer-item").count()).toBe(1);
    expect(await dialog.getByLabel("Transfer miktarı").inputValue()).toBe("20");
    expect((await pageReads(page)).length).toBe(lists);
    await context.close();
  });
});

describe("counts and the bulk entry under all warehouses", () => {
  it("a count starts on the default warehouse with its own figure, not the total", async () => {
    const { context, page } = await open();
    await row(page, "prod-1").getByRole("button", { name: "Depo Fiili Stok Sayımı / Düzeltme" }).click();
    const dialog = page.getByTestId("count-dialog");
    expect(await dialog.locator('select[name="countWarehouse"]').inputValue()).toBe("wh-01");
    await expect.poll(() => dialog.getByTestId("count-expected").textContent()).toBe("7 ADET");
    await dialog.getByLabel("Fiili Sayılan Miktar").fill("4.5");
    expect(await dialog.getByTestId("count-difference").textContent()).toBe("Sayım Farkı: -2,5 ADET (Fire / Sayım Eksiği)");
    await dialog.locator('select[name="countWarehouse"]').selectOption("wh-02");
    await expect.poll(() => dialog.getByTestId("count-expected").textContent()).toBe("5 ADET");
    await dialog.getByLabel("Fiili Sayılan Miktar").fill("6");
    expect(await dialog.getByTestId("count-difference").textContent()).toBe("Sayım Farkı: +1 ADET (Sayım Fazlası)");
    await dialog.getByRole("button", { name: "Sayımı Onayla & Stoğu Güncelle" }).click();
    await page.getByTestId("inventory-status").getByText("Stok sayımı kaydedildi: Slim Fit Gömlek (Mağaza Rafı) -> Yeni Stok: 6 ADET (Fark: +1)").waitFor();
    expect((await callsOf(page, "erp_execute_stock_count"))[0]!.args).toEqual({
      payload: {
        product_id: "prod-1",
        warehouse_id: "wh-02",
        counted_quantity: 6,
        notes: "Dönemsel fiili sayım farkı düzeltmesi",
        count_id: expect.stringMatching(/^CNT-/),
      },
    });
    await context.close();
  });

  it("the bulk entry starts from the warehouse's figures and sends only changed rows", async () => {
    const { context, page } = await open();
    await page.getByRole("button", { name: "Toplu Stok" }).click();
    const dialog = page.getByTestId("bulk-stock-dialog");
    expect(await dialog.locator('select[name="bulkWarehouse"]').inputValue()).toBe("wh-01");
    await expect.poll(() => dialog.getByTestId("bulk-current").allTextContents()).toEqual(["7 ADET", "0 ADET"]);
    await dialog.getByRole("button", { name: "Tümüne +5" }).click();
    await dialog.getByRole("button", { name: "Tümüne +5" }).click();
    expect(await dialog.getByLabel("Slim Fit Gömlek yeni stok").inputValue()).toBe("17");
    await dialog.getByRole("button", { name: "Değişiklikleri Sıfırla" }).click();
    expect(await dialog.getByTestId("bulk-row").evaluateAll((rows) => rows.map((r) => r.getAttribute("data-changed")))).toEqual(["0", "0"]);
    await dialog.getByLabel("Deri Kemer yeni stok").fill("3");
    expect(await dialog.getByTestId("bulk-row").nth(1).getAttribute("data-changed")).toBe("1");
    await dialog.getByRole("button", { name: "Tüm Stok Değişikliklerini Kaydet" }).click();
    await page.getByTestId("inventory-status").getByText("Toplu stok kaydedildi: 1 ürün güncellendi.").waitFor();
    expect((await callsOf(page, "erp_bulk_update_stocks"))[0]!.args).toEqual({
      items: [{ product_id: "prod-2", quantity: 3 }],
      warehouseId: "wh-01",
    });
    await context.close();
  });

  it("a refused bulk entry keeps its dialog and writes the core's text", async () => {
    const { context, page } = await open({ erp_bulk_update_stocks: { err: "Stok miktarı geçerli bir sayı olmalıdır" } }, {});
    await page.getByRole("button", { name: "Toplu Stok" }).click();
    const dialog = page.getByTestId("bulk-stock-dialog");
    await dialog.getByLabel("Deri Kemer yeni stok").fill("3");
    await dialog.getByRole("button", { name: "Tüm Stok Değişikliklerini Kaydet" }).click();
    await page.getByTestId("inventory-status").getByText("Toplu stok hatası: Stok miktarı geçerli bir sayı olmalıdır").waitFor();
    expect(await dialog.isVisible()).toBe(true);
    await context.close();
  });
});
