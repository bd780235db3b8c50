// The inventory page against the real core (the test-only host): a
// spreadsheet made here imports by local matching, and a transfer above the
// source's stock is refused with the core's text and moves nothing.
import * as XLSX from "@e965/xlsx";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import { bridgeCalls } from "./support/bridge-fake";
import { newContext, seedStorage, signedIn } from "./support/browser";
import { hostCall, hostSql, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { loseNext } from "./support/lose-answer";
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

async function openInventory(storage: Record<string, string> = {}): Promise<Page> {
  const context = await newContext(browser);
  await seedStorage(context, signedIn(storage));
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/inventory`);
  await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor();
  return page;
}

it("imports a spreadsheet by local matching into the core", async () => {
  const sheet = XLSX.utils.aoa_to_sheet([
    ["Moda Butik — Ürün Listesi"],
    [],
    ["Stok Kodu", "Ürün Adı", "Barkod", "Kategori", "Alış Fiyatı", "Satış Fiyatı", "Stok Miktarı", "KDV", "Birim"],
    ["IMP-001", "Keten Gömlek", "8690000100018", "Giyim & Tekstil", 250, "1.250,50", 12, 10, "Adet"],
    ["IMP-002", "Deri Bot", "8690000100025", "Ayakkabı", "", 899.9, 4, 20, "adet"],
    ["", "Pamuk Kumaş", "", "Ayakkabı", 40, 55, 30.5, 1, "metre"],
    ["", "Genel Toplam", "", "", "", 2205.4, 46.5, "", ""],
    ["", "", "", "", "", 2205.4, "", "", ""],
  ]);
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, "Ürünler");
  const buffer = XLSX.write(book, { type: "buffer", bookType: "xlsx" }) as Buffer;

  const page = await openInventory();
  await page.getByRole("button", { name: "Excel / AI" }).click();
  const dialog = page.getByTestId("import-dialog");
  await dialog.getByTestId("ai-switch").uncheck();
  await dialog.getByTestId("import-file").setInputFiles({
    name: "urunler.xlsx",
    mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    buffer,
  });
  // The spreadsheet reader loads on first use.
  await dialog.getByTestId("import-message").getByText("3 ürün yerel akıllı eşleştirme motoru ile hazırlandı.", { exact: true }).waitFor();
  expect(await dialog.getByTestId("import-row").allInnerTexts()).toHaveLength(3);
  await dialog.getByRole("button", { name: "3 Ürünü Sisteme Kaydet" }).click();
  await page.getByTestId("inventory-status").getByText("3 adet ürün başarıyla sisteme aktarıldı ve kaydedildi!").waitFor();
  // The dialog closes once it has read back the codes the core stored (none changed).
  await expect.poll(() => dialog.count()).toBe(0);
  await expect.poll(() => page.getByTestId("product-row").count()).toBe(3);

  const rows = sql<Record<string, unknown>>(
    `SELECT p.code, p.name, c.name AS category, p.unit_id, p.vat_rate, p.purchase_price, p.sale_price, p.min_stock_level,
            (SELECT group_concat(b.barcode) FROM barcodes b WHERE b.variant_id = p.id) AS barcodes,
            (SELECT quantity FROM warehouse_stocks s WHERE s.product_id = p.id AND s.warehouse_id = 'wh-01') AS stock
       FROM products p LEFT JOIN categories c ON c.id = p.category_id ORDER BY p.name`,
  );
  const made = rows.find((r) => r.name === "Pamuk Kumaş")!;
  expect(String(made.barcodes)).toMatch(/^869\d{10}$/);
  expect(made.code).toBe(made.barcodes);
  expect(rows).toEqual([
    { code: "IMP-002", name: "Deri Bot", category: "Ayakkabı", unit_id: "unit-adet", vat_rate: 2000, purchase_price: 62993, sale_price: 89990, min_stock_level: 5, barcodes: "8690000100025", stock: 4 },
    { code: "IMP-001", name: "Keten Gömlek", category: "Giyim & Tekstil", unit_id: "unit-adet", vat_rate: 1000, purchase_price: 25000, sale_price: 125050, min_stock_level: 5, barcodes: "8690000100018", stock: 12 },
    { ...made, category: "Ayakkabı", unit_id: "unit-metre", vat_rate: 100, purchase_price: 4000, sale_price: 5500, min_stock_level: 5, stock: 30.5 },
  ]);
  // One new category for both rows that named it.
  expect(sql<{ n: number }>("SELECT count(*) AS n FROM categories WHERE name = 'Ayakkabı'")).toEqual([{ n: 1 }]);
  await page.context().close();
});

it("a transfer above the source's stock shows the core's text and moves nothing", async () => {
  await hostCall(host, "erp_create_product", productPayload({ code: "TRF-001", name: "Transfer Ceketi", barcodes: ["8690000200015"], initial_stock: 5 }));
  const stockRows = () => sql("SELECT warehouse_id, quantity FROM warehouse_stocks s JOIN products p ON p.id = s.product_id WHERE p.code = 'TRF-001' ORDER BY warehouse_id");
  const before = stockRows();
  expect(before).toEqual([{ warehouse_id: "wh-01", quantity: 5 }]);
  const page = await openInventory({ pelvaro_store_settings: JSON.stringify({ multiWarehouseEnabled: true }) });
  const row = page.locator('[data-testid="product-row"]', { hasText: "TRF-001" });
  await row.getByRole("button", { name: "Depolar Arası Transfer Yap" }).click();
  const dialog = page.getByTestId("transfer-dialog");
  await expect.poll(() => dialog.getByTestId("transfer-source-stock").textContent()).toBe("5");
  await dialog.getByLabel("Transfer miktarı").fill("20");
  await dialog.getByRole("button", { name: "Toplu Transferi Tamamla (1 Kalem)" }).click();
  const notice = page.locator("[data-notice-id]").last();
  await expect.poll(() => notice.textContent()).toContain("Çıkış deposunda yeterli stok bulunmuyor");
  expect(await notice.textContent()).toContain("Transfer Hatası");
  // The product by its name, the figures in the Turkish form.
  expect(await notice.textContent()).toContain("Transfer Ceketi (Mevcut: 5,00, İstenen: 20,00)");
  expect(await notice.textContent()).not.toMatch(/Ürün ID|prod-|5\.00/);
  expect(await dialog.isVisible()).toBe(true);
  expect(stockRows()).toEqual(before);
  expect(sql("SELECT id FROM stock_transfers")).toEqual([]);
  await page.context().close();
});

it("the number forms table on the stock count and the bulk stock entry: Turkish and plain forms store the same figure; unreadable text is refused in words and nothing is sent", async () => {
  const make = (code: string, name: string, barcode: string) =>
    hostCall(host, "erp_create_product", productPayload({ code, name, unit_id: "unit-metre", vat_rate: 1000, purchase_price: 1000, sale_price: 2000, barcodes: [barcode], initial_stock: 3 }));
  await make("NUMS-1", "Sayım Kumaşı", "8690000500017");
  await make("NUMS-2", "Toplu Kumaşı", "8690000500024");
  const stock = (code: string) =>
    sql<{ quantity: number }>(`SELECT s.quantity FROM warehouse_stocks s JOIN products p ON p.id = s.product_id WHERE p.code = '${code}' AND s.warehouse_id = 'wh-01'`)[0]?.quantity;
  const page = await openInventory();
  const countRow = page.locator('[data-testid="product-row"]', { hasText: "NUMS-1" });
  const cases: [string, number][] = [
    ["12,5", 12.5],
    ["1.234", 1234],
    ["1.234,5", 1234.5],
    ["7.5", 7.5],
  ];
  for (const [typed, quantity] of cases) {
    await countRow.getByRole("button", { name: "Depo Fiili Stok Sayımı / Düzeltme" }).click();
    const dialog = page.getByTestId("count-dialog");
    await expect.poll(() => dialog.getByTestId("count-expected").textContent()).not.toBe("…");
    await dialog.getByLabel("Fiili Sayılan Miktar").fill(typed);
    await dialog.getByRole("button", { name: "Sayımı Onayla & Stoğu Güncelle" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => stock("NUMS-1"), { message: typed }).toBe(quantity);
  }
  // The counted row shows its new figure, read alone (no page of the list again).
  await expect.poll(() => countRow.getByTestId("stock-cell").textContent()).toMatch(/^7,5 /);
  const pageReads = (await bridgeCalls(page)).filter((c) => c.cmd === "erp_list_products" && c.args.offset === 0 && c.args.limit === 200);
  expect(pageReads).toHaveLength(1);
  await countRow.getByRole("button", { name: "Depo Fiili Stok Sayımı / Düzeltme" }).click();
  const count = page.getByTestId("count-dialog");
  await count.getByLabel("Fiili Sayılan Miktar").fill("on iki");
  expect(await count.getByTestId("number-field-refusal").textContent()).toBe("Miktar okunamadı: örnek 12,5 veya 1.234");
  expect(await count.getByTestId("count-difference").textContent()).toBe("Sayım Farkı: …");
  expect(await count.getByRole("button", { name: "Sayımı Onayla & Stoğu Güncelle" }).isDisabled()).toBe(true);
  await count.getByRole("button", { name: "Vazgeç" }).click();
  expect(stock("NUMS-1")).toBe(7.5);

  await page.getByRole("button", { name: "Toplu Stok" }).click();
  const bulk = page.getByTestId("bulk-stock-dialog");
  const field = (name: string) => bulk.getByLabel(`${name} yeni stok`);
  await expect.poll(() => field("Toplu Kumaşı").inputValue()).toBe("3");
  await field("Toplu Kumaşı").fill("1.234,5");
  await field("Sayım Kumaşı").fill("abc");
  expect(await bulk.getByTestId("bulk-stock-problem").textContent()).toBe("Okunamayan miktar: Sayım Kumaşı. Kaydetmeden önce düzeltin (örnek: 12,5 veya 1.234).");
  expect(await bulk.getByRole("button", { name: "Tüm Stok Değişikliklerini Kaydet" }).isDisabled()).toBe(true);
  await field("Sayım Kumaşı").fill("2,25");
  expect(await bulk.getByTestId("bulk-stock-problem").count()).toBe(0);
  await bulk.getByRole("button", { name: "Tüm Stok Değişikliklerini Kaydet" }).click();
  await page.getByTestId("inventory-status").getByText("Toplu stok kaydedildi: 2 ürün güncellendi.").waitFor();
  expect([stock("NUMS-1"), stock("NUMS-2")]).toEqual([2.25, 1234.5]);
  await page.context().close();
});

// A pasted table as a shop's spreadsheet writes it: upper-case headers with
// İ, a rate the shop does not have, and a price the core refuses.
const UPPER_CASE_PASTE = [
  "KATEGORİ\tİSİM\tFİYAT\tMİKTAR\tBİRİM\tKDV",
  "Aksesuar\tŞal\t1.234,56\t12\tmetre\t%10",
  "Aksesuar\tEski Oranlı Atkı\t100\t1\tadet\t%18",
  "Aksesuar\tİndirimli Bere\t50\t1\tadet\t%8",
  "Aksesuar\tEksi Fiyatlı Eldiven\t-5\t1\tadet\t%20",
].join("\n");

it("imports upper-case Turkish headers into every column; an unknown rate and a refused row are told by their row, from data", async () => {
  const page = await openInventory();
  await page.getByRole("button", { name: "Excel / AI" }).click();
  const dialog = page.getByTestId("import-dialog");
  await dialog.getByTestId("ai-switch").uncheck();
  await dialog.getByRole("button", { name: "Tablo Yapıştır" }).click();
  await dialog.getByLabel("Excel'den Kopyalanan Tabloyu Yapıştırın:").fill(UPPER_CASE_PASTE);
  await dialog.getByRole("button", { name: "Tabloyu Oku ve Dönüştür" }).click();
  await dialog.getByTestId("import-message").getByText("2 ürün yerel akıllı eşleştirme motoru ile hazırlandı.", { exact: false }).waitFor();
  const rates = "kullanılabilen oranlar: %1, %10, %20";
  expect(await dialog.getByTestId("import-refused-row").allTextContents()).toEqual([
    `Satır 3 (Eski Oranlı Atkı): KDV oranı "%18" tanımlı değil; ${rates}`,
    `Satır 4 (İndirimli Bere): KDV oranı "%8" tanımlı değil; ${rates}`,
  ]);
  await dialog.getByRole("button", { name: "2 Ürünü Sisteme Kaydet" }).click();
  await page.getByTestId("inventory-status").getByText("1 adet ürün başarıyla sisteme aktarıldı ve kaydedildi!").waitFor();
  // The core's refusal, read from its data, under the pasted table's own line.
  await expect.poll(() => dialog.getByTestId("import-refused-row").allTextContents()).toContain(
    "Satır 5 (Eksi Fiyatlı Eldiven): Alış ve satış fiyatı negatif olamaz",
  );
  expect(
    sql(`SELECT p.name, c.name AS category, p.unit_id, p.vat_rate, p.sale_price,
                (SELECT quantity FROM warehouse_stocks s WHERE s.product_id = p.id AND s.warehouse_id = 'wh-01') AS stock
           FROM products p LEFT JOIN categories c ON c.id = p.category_id
          WHERE p.name IN ('Şal', 'Eski Oranlı Atkı', 'İndirimli Bere', 'Eksi Fiyatlı Eldiven', 'Aksesuar')`),
  ).toEqual([{ name: "Şal", category: "Aksesuar", unit_id: "unit-metre", vat_rate: 1000, sale_price: 123456, stock: 12 }]);
  await page.context().close();
});

describe("a transfer is saved once", () => {
  const stockOf = (code: string) =>
    sql<{ warehouse_id: string; quantity: number }>(
      `SELECT s.warehouse_id, s.quantity FROM warehouse_stocks s JOIN products p ON p.id = s.product_id WHERE p.code = '${code}' ORDER BY s.warehouse_id`,
    );
  const transfersOf = (code: string) =>
    sql<{ n: number }>(`SELECT COUNT(*) AS n FROM stock_transfer_lines i JOIN products p ON p.id = i.product_id WHERE p.code = '${code}'`)[0]!.n;
  let shop = "";
  beforeAll(async () => {
    shop = (await hostCall<{ id: string }>(host, "erp_create_warehouse", { name: "Kadıköy", code: "KDK", isDefault: false })).id;
  });

  async function startTransfer(code: string, quantity: string) {
    const page = await openInventory({ pelvaro_store_settings: JSON.stringify({ multiWarehouseEnabled: true }) });
    await page.locator('[data-testid="product-row"]', { hasText: code }).getByRole("button", { name: "Depolar Arası Transfer Yap" }).click();
    const dialog = page.getByTestId("transfer-dialog");
    await dialog.locator('select[name="target"]').selectOption(shop);
    await expect.poll(() => dialog.getByTestId("transfer-source-stock").textContent()).toBe("30");
    await dialog.getByLabel("Transfer miktarı").fill(quantity);
    return { page, dialog, button: dialog.getByRole("button", { name: "Toplu Transferi Tamamla (1 Kalem)" }) };
  }

  // How a second press comes: a double click, or Enter on the focused button right after the click.
  it.each<[string, string, (button: import("playwright-core").Locator) => Promise<void>]>([
    ["a double click", "TRF-D", (b) => b.dblclick()],
    ["a click and an Enter", "TRF-E", async (b) => {
      await b.click();
      await b.page().keyboard.press("Enter");
    }],
  ])("%s moves the stock once", async (_, code, press) => {
    await hostCall(host, "erp_create_product", productPayload({ code, name: `Çift ${code}`, barcodes: [], initial_stock: 30 }));
    const { page, dialog, button } = await startTransfer(code, "4");
    await press(button);
    await dialog.waitFor({ state: "detached" });
    await page.getByText("1 kalem ürün [", { exact: false }).first().waitFor();
    expect(stockOf(code)).toEqual([
      { warehouse_id: shop, quantity: 4 },
      { warehouse_id: "wh-01", quantity: 26 },
    ].sort((a, b) => a.warehouse_id.localeCompare(b.warehouse_id)));
    expect(transfersOf(code)).toBe(1);
    await page.context().close();
  });

  it("a lost answer: the page reads the stocks again, shows the transfer that landed as done and never sends it twice", async () => {
    const code = "TRF-L";
    await hostCall(host, "erp_create_product", productPayload({ code, name: "Kayıp Yanıt Ceketi", barcodes: [], initial_stock: 30 }));
    const { page, dialog, button } = await startTransfer(code, "4");
    const healed = await loseNext(page, "erp_execute_bulk_stock_transfer");
    await button.click();
    await healed();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Toplu Transfer Başarılı").first().waitFor();
    expect(transfersOf(code)).toBe(1);
    expect(stockOf(code)).toEqual([
      { warehouse_id: shop, quantity: 4 },
      { warehouse_id: "wh-01", quantity: 26 },
    ].sort((a, b) => a.warehouse_id.localeCompare(b.warehouse_id)));
    await page.context().close();
  });

  it("a call lost before it reached the core: the stocks are read again, nothing moved, and a second press sends it once", async () => {
    const code = "TRF-N";
    await hostCall(host, "erp_create_product", productPayload({ code, name: "Gitmeyen Ceket", barcodes: [], initial_stock: 30 }));
    const { page, dialog, button } = await startTransfer(code, "4");
    const healed = await loseNext(page, "erp_execute_bulk_stock_transfer", false);
    await button.click();
    await healed();
    await page.getByText("Transfer kaydedilmedi; depo stokları yeniden okundu.", { exact: false }).waitFor();
    expect(transfersOf(code)).toBe(0);
    expect(await button.isEnabled()).toBe(true);
    await button.click();
    await dialog.waitFor({ state: "detached" });
    expect(transfersOf(code)).toBe(1);
    expect(stockOf(code).find((r) => r.warehouse_id === "wh-01")!.quantity).toBe(26);
    await page.context().close();
  });
});
