// The assisted import with the bridge fake: a pasted table by local matching,
// a partial save that keeps the refused rows, a category that cannot be made,
// and the user's key in session storage only.
import type { Page } from "playwright-core";
import { expect, it, vi } from "vitest";
import { bridgeCalls, emitCoreEvent, type FakeAnswer } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { browser } from "./support/shared-browser";
import { inventoryFixtures } from "./support/inventory-fixtures";

vi.setConfig({ testTimeout: 90_000 });

const PASTE = [
  "Stok Kodu\tÜrün Adı\tBarkod\tKategori\tSatış Fiyatı\tStok",
  "A-1\tKeten Gömlek, Beyaz\t8690000100018\tGiyim\t1.250,50\t3",
  "A-2\tDeri Bot\t8690000100025\tAyakkabı\t899,90\t2",
  "A-3\tŞal\t8690000100032\tAyakkabı\t99\t1",
  "\tGenel Toplam\t\t\t2249,40\t6",
].join("\n");

async function openImport(extra: Record<string, FakeAnswer> = {}, storage: Record<string, string> = {}) {
  const opened = await openApp(browser, { storage: signedIn(storage), route: "/inventory", fixtures: inventoryFixtures(extra) });
  const { page } = opened;
  await page.getByTestId("product-row").first().waitFor();
  await page.getByRole("button", { name: "Excel / AI" }).click();
  return { ...opened, dialog: page.getByTestId("import-dialog") };
}

async function pasteLocally(page: Page) {
  const dialog = page.getByTestId("import-dialog");
  await dialog.getByTestId("ai-switch").uncheck();
  await dialog.getByRole("button", { name: "Tablo Yapıştır" }).click();
  await dialog.getByLabel("Excel'den Kopyalanan Tabloyu Yapıştırın:").fill(PASTE);
  await dialog.getByRole("button", { name: "Tabloyu Oku ve Dönüştür" }).click();
  await dialog.getByText("3 ürün yerel akıllı eşleştirme motoru ile hazırlandı.").waitFor();
}

it("a partial save reports the saved count and keeps the refused rows with their errors", async () => {
  const { context, page, dialog } = await openImport({
    erp_bulk_create_products: {
      ok: { success_count: 1, created_ids: ["p-a"], errors: ["2. satır (Şal): Geçersiz KDV oranı"], refused: [{ row: 2, field: "vat_rate", text: "Geçersiz KDV oranı" }] },
    },
  });
  await pasteLocally(page);
  expect(await dialog.getByTestId("import-row").nth(0).textContent()).toContain("Keten Gömlek, Beyaz");
  // The second row is left out; the others go.
  await dialog.getByLabel("Deri Bot seç").uncheck();
  expect(await dialog.getByTestId("import-selected").textContent()).toBe("2 ürün seçildi");
  await dialog.getByRole("button", { name: "2 Ürünü Sisteme Kaydet" }).click();
  await page.getByTestId("inventory-status").getByText("1 adet ürün başarıyla sisteme aktarıldı ve kaydedildi!").waitFor();
  const calls = await bridgeCalls(page);
  // "Ayakkabı" is no known category: it is made once before the save.
  expect(calls.filter((c) => c.cmd === "erp_create_category").map((c) => c.args)).toEqual([{ name: "Ayakkabı", parentId: null }]);
  const products = calls.find((c) => c.cmd === "erp_bulk_create_products")!.args.products as Record<string, unknown>[];
  expect(products.map((p) => [p.code, p.category_id, p.sale_price, p.purchase_price, p.initial_stock])).toEqual([
    ["A-1", "cat-1", 125050, 87535, 3],
    ["A-3", "cat-3", 9900, 6930, 1],
  ]);
  expect(await dialog.isVisible()).toBe(true);
  expect(await dialog.getByTestId("import-message").textContent()).toBe("1 ürün kaydedildi. 1 satır kaydedilmedi.");
  // The core counts the rows it was sent; the list names the pasted table's own line.
  expect(await dialog.getByTestId("import-refused-row").allTextContents()).toEqual(["Satır 4 (Şal): Geçersiz KDV oranı"]);
  expect(await dialog.getByTestId("import-row").count()).toBe(1);
  expect(await dialog.getByTestId("import-row").textContent()).toContain("Şal");
  await context.close();
});

it("shows how far the core got while it writes the rows in chunks", async () => {
  const { context, page, dialog } = await openImport({ erp_bulk_create_products: { pending: true } });
  await pasteLocally(page);
  await dialog.getByRole("button", { name: "3 Ürünü Sisteme Kaydet" }).click();
  const message = dialog.getByTestId("import-message");
  await message.getByText("3 ürün veritabanına kaydediliyor...").waitFor();
  // The barcodes are asked first; the rows go once they are answered.
  await expect.poll(async () => (await bridgeCalls(page)).some((c) => c.cmd === "erp_bulk_create_products")).toBe(true);
  await emitCoreEvent(page, "product_import_progress", { done: 2, total: 3 });
  await message.getByText("2 / 3 ürün veritabanına kaydedildi...").waitFor();
  expect(await message.getAttribute("data-type")).toBe("info");
  await context.close();
});

it("a save where every row fails keeps the dialog open with the errors", async () => {
  const { context, page, dialog } = await openImport({
    erp_bulk_create_products: {
      ok: {
        success_count: 0,
        created_ids: [],
        errors: ["1. satır: Ürün adı boş", "2. satır (B): Geçersiz KDV oranı"],
        refused: [
          { row: 1, field: "name", text: "Ürün adı boş" },
          { row: 2, field: "vat_rate", text: "Geçersiz KDV oranı" },
        ],
      },
    },
  });
  await pasteLocally(page);
  await dialog.getByRole("button", { name: "Tüm Seçimi Kaldır" }).click();
  expect(await dialog.getByRole("button", { name: "0 Ürünü Sisteme Kaydet" }).isDisabled()).toBe(true);
  await dialog.getByRole("button", { name: "Tümünü Seç" }).click();
  await dialog.getByRole("button", { name: "3 Ürünü Sisteme Kaydet" }).click();
  await dialog.getByText("Kayıt yapılamadı: Satır 2: Ürün adı boş, Satır 3: Geçersiz KDV oranı").waitFor();
  expect(await page.getByTestId("inventory-status").count()).toBe(0);
  // Closing only hides the dialog: reopening shows the rows as they were.
  await dialog.getByRole("button", { name: "Kapat" }).click();
  await page.getByRole("button", { name: "Excel / AI" }).click();
  expect(await dialog.getByTestId("import-row").count()).toBe(3);
  await context.close();
});

it("a category that cannot be made is said, and its rows go without one", async () => {
  const { context, page, dialog } = await openImport({
    erp_create_category: { err: "Veritabanı kilitli" },
    erp_bulk_create_products: { ok: { success_count: 3, created_ids: ["p-a", "p-b", "p-c"], errors: [], refused: [] } },
  });
  await pasteLocally(page);
  await dialog.getByRole("button", { name: "3 Ürünü Sisteme Kaydet" }).click();
  const message = dialog.getByTestId("import-message");
  await message.getByText("3 ürün kaydedildi.", { exact: false }).waitFor();
  expect(await message.textContent()).toBe(
    '3 ürün kaydedildi. "Ayakkabı" kategorisi oluşturulamadı (Veritabanı kilitli); bu kategorinin ürünleri kategorisiz gönderildi.',
  );
  expect(await message.getAttribute("data-type")).toBe("error");
  // Tried once for the name, not once a row.
  expect((await bridgeCalls(page)).filter((c) => c.cmd === "erp_create_category")).toHaveLength(1);
  const products = (await bridgeCalls(page)).find((c) => c.cmd === "erp_bulk_create_products")!.args.products as Record<string, unknown>[];
  expect(products.map((p) => [p.code, p.category_id])).toEqual([
    ["A-1", "cat-1"],
    ["A-2", null],
    ["A-3", null],
  ]);
  expect(await dialog.isVisible()).toBe(true);
  await context.close();
});

it("keeps the user's key in session storage only, while the box is ticked", async () => {
  const { context, page, dialog } = await openImport({}, { pelvaro_gemini_api_key: "eski-anahtar" });
  const stored = () =>
    page.evaluate(() => [sessionStorage.getItem("pelvaro_gemini_api_key"), localStorage.getItem("pelvaro_gemini_api_key")]);
  expect(await stored()).toEqual([null, null]);
  expect(await dialog.getByTestId("ai-key").getAttribute("type")).toBe("password");
  await dialog.getByTestId("ai-key").fill(" anahtar-1 ");
  expect(await stored()).toEqual(["anahtar-1", null]);
  await dialog.getByRole("button", { name: "Kapat" }).click();
  await page.getByRole("button", { name: "Excel / AI" }).click();
  expect(await dialog.getByTestId("ai-key").inputValue()).toBe(" anahtar-1 ");
  await dialog.getByTestId("ai-keep-key").uncheck();
  expect(await stored()).toEqual([null, null]);
  await dialog.getByTestId("ai-keep-key").check();
  await page.reload();
  await page.getByRole("button", { name: "Excel / AI" }).click();
  expect(await dialog.getByTestId("ai-key").inputValue()).toBe("anahtar-1");
  await context.close();
  // A new window starts without it.
  const again = await openImport();
  expect(await again.dialog.getByTestId("ai-key").inputValue()).toBe("");
  await again.context.close();
});
