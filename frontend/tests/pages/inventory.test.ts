// The inventory page with the bridge fake: the product forms, removal with
// tombstones, categories and the label preview.
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { bridgeCalls, type RecordedCall } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { browser } from "./support/shared-browser";
import { inventoryFixtures, SHIRT } from "./support/inventory-fixtures";

// Each test opens a fresh page; a loaded machine needs the room.
vi.setConfig({ testTimeout: 90_000 });

async function openInventory(fixtures = inventoryFixtures(), storage: Record<string, string> = {}) {
  const opened = await openApp(browser, { storage: signedIn(storage), route: "/inventory", fixtures });
  await opened.page.getByTestId("product-row").first().waitFor();
  return opened;
}

const callsOf = async (page: Page, cmd: string): Promise<RecordedCall[]> =>
  (await bridgeCalls(page)).filter((c) => c.cmd === cmd);
// The list's reads of rows (the categories' counts ask for none).
const rowReads = async (page: Page): Promise<RecordedCall[]> => (await callsOf(page, "erp_list_products")).filter((c) => typeof c.args.offset === "number" && c.args.limit !== 0);
const row = (page: Page, id: string) => page.locator(`[data-testid="product-row"][data-id="${id}"]`);
const notice = (page: Page) => page.locator("[data-notice-id]").last();

describe("the list", () => {
  it("shows rows, cards and filters from the core's lists", async () => {
    const { context, page } = await openInventory();
    await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor();
    const list = await rowReads(page);
    // The first page of the list, from the core.
    expect(list[0]!.args).toEqual({ includeInactive: false, limit: 200, offset: 0 });
    expect(await row(page, "prod-1").textContent()).toContain("₺299,90");
    expect(await row(page, "prod-1").textContent()).toContain("%10");
    // Stock 0 with minimum 0 is not critical (a level of 0 asks for no
    // warning, as on the dashboard); no barcode and no unit have their words.
    const belt = await row(page, "prod-2").textContent();
    expect(belt).toContain("Barkod yok");
    expect(belt).not.toContain("Kritik Stok!");
    expect(belt).toContain("0 ADET");
    expect(belt).toContain("Genel");
    // The cards are the shop's figures as the core keeps them.
    await expect.poll(() => page.getByTestId("summary-value").allTextContents()).toEqual(["2", "12", "0", "₺1.800,00"]);
    await page.getByTestId("inventory-search").fill("urn-10");
    await expect.poll(() => page.getByTestId("product-row").count()).toBe(1);
    await page.getByTestId("inventory-search").fill("00011");
    await expect.poll(() => page.getByTestId("product-row").count()).toBe(1);
    await page.getByTestId("inventory-search").fill("yok böyle");
    await page.getByText("Arama veya kategori kriterine uygun ürün bulunamadı.").waitFor();
    await page.getByTestId("inventory-search").fill("");
    await page.getByTestId("category-filter").selectOption("cat-1");
    await expect.poll(() => page.getByTestId("product-row").count()).toBe(1);
    // The search and the category are sent to the core.
    expect((await rowReads(page)).map((c) => c.args)).toContainEqual({ includeInactive: false, search: "urn-10", countCap: 1000, limit: 200, offset: 0 });
    expect((await rowReads(page)).at(-1)!.args).toEqual({ includeInactive: false, categoryId: "cat-1", limit: 200, offset: 0 });
    await expect.poll(() => page.getByTestId("category-filter").locator("option").allTextContents()).toEqual([
      "Tüm Kategoriler (2)",
      "Giyim (1)",
      "Aksesuar (0)",
    ]);
    // The warehouse filter stays hidden while the switch is off.
    expect(await page.getByTestId("warehouse-filter").count()).toBe(0);
    await context.close();
  });
});

describe("a long list", () => {
  it("draws only the rows in view, and every row is reached by scrolling or by search", async () => {
    const many = Array.from({ length: 5000 }, (_, i) => ({ ...SHIRT, id: `p-${i}`, code: `UZN-${i}`, name: `Uzun Liste Ürünü ${i}`, barcode: `86900${String(i).padStart(8, "0")}` }));
    const { context, page } = await openInventory(inventoryFixtures({ erp_list_products: { ok: many } }));
    const rows = page.getByTestId("product-row");
    expect(await page.getByTestId("visible-count").textContent()).toBe("(5000)");
    expect(await rows.count()).toBeLessThan(60);
    await page.getByTestId("product-scroller").evaluate((el) => (el.scrollTop = el.scrollHeight));
    await row(page, "p-4999").waitFor();
    expect(await rows.count()).toBeLessThan(60);
    expect(await row(page, "p-0").count()).toBe(0);
    // Still scrolled down, a search that leaves one row shows it.
    await page.getByTestId("inventory-search").fill("ÜRÜNÜ 2500");
    await expect.poll(() => rows.evaluateAll((els) => els.map((e) => e.getAttribute("data-id")))).toEqual(["p-2500"]);
    await page.getByTestId("inventory-search").fill("");
    await expect.poll(() => page.getByTestId("visible-count").textContent()).toBe("(5000)");
    await page.getByTestId("product-scroller").evaluate((el) => (el.scrollTop = 0));
    await row(page, "p-0").waitFor();
    await context.close();
  });
});

describe("product forms", () => {
  it("creates a product with prices rounded half up and the first category preselected", async () => {
    const fixtures = inventoryFixtures();
    // The saved product's row, as a page of the core's list for its code.
    const saved = { ...SHIRT, id: "prod-new", code: "URN-5000", name: "Keten Pantolon" };
    const { context, page } = await openInventory({
      ...fixtures,
      erp_list_products: { byArg: "search", answers: { "URN-5000": { ok: { total: 1, rows: [saved] } } }, otherwise: fixtures.erp_list_products as { ok: unknown } },
    });
    await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
    const dialog = page.getByTestId("product-new-dialog");
    await expect.poll(() => dialog.locator('input[name="barcode"]').inputValue()).toBe("8691700000005");
    expect(await dialog.locator('input[name="code"]').inputValue()).toMatch(/^URN-\d{4}$/);
    expect(await dialog.locator('select[name="categoryId"]').inputValue()).toBe("cat-1");
    await dialog.locator('input[name="code"]').fill("  URN-5000 ");
    await dialog.locator('input[name="name"]').fill(" Keten Pantolon ");
    await dialog.locator('input[name="purchaseLira"]').fill("0,005");
    await dialog.locator('input[name="saleLira"]').fill("19,999");
    await dialog.locator('select[name="vatRate"]').selectOption("2000");
    await dialog.locator('input[name="barcode"]').fill("");
    await dialog.getByRole("button", { name: "Ürün Kimliğini Kaydet" }).click();
    await page.getByTestId("inventory-status").getByText("Ürün başarıyla kaydedildi: Keten Pantolon").waitFor();
    const [create] = await callsOf(page, "erp_create_product");
    const payload = create!.args.payload as Record<string, unknown>;
    expect(Object.keys(payload)).toEqual([
      "product_type", "code", "name", "category_id", "brand_id", "unit_id", "vat_rate",
      "purchase_price", "sale_price", "min_stock_level", "barcodes", "initial_stock",
    ]);
    expect(payload).toMatchObject({
      code: "URN-5000",
      name: "Keten Pantolon",
      category_id: "cat-1",
      unit_id: "unit-adet",
      vat_rate: 2000,
      purchase_price: 1,
      sale_price: 2000,
      min_stock_level: 5,
      initial_stock: 0,
    });
    // A cleared barcode field sends a locally made EAN-13, never an empty list.
    expect((payload.barcodes as string[])[0]).toMatch(/^869\d{10}$/);
    expect(await notice(page).textContent()).toContain('"Keten Pantolon" başarıyla global ürün kataloğuna tanımlandı.');
    // Only the saved product's row is read, and it takes its place first in the list.
    await row(page, "prod-new").waitFor();
    const reads = await rowReads(page);
    expect(reads).toHaveLength(2);
    expect(reads[1]!.args).toMatchObject({ search: "URN-5000", limit: 50, offset: 0 });
    // The next new form keeps the VAT rate chosen last.
    await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
    expect(await page.getByTestId("product-new-dialog").locator('select[name="vatRate"]').inputValue()).toBe("2000");
    await context.close();
  });

  it("a barcode the core cannot give is said, and the form gets a local one", async () => {
    const { context, page } = await openInventory(inventoryFixtures({ erp_generate_barcode: { err: "Barkod sayacı okunamadı" } }));
    await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
    const dialog = page.getByTestId("product-new-dialog");
    await expect.poll(async () => (await notice(page).textContent()) ?? "").toContain("Sistem barkodu üretilemedi: Barkod sayacı okunamadı.");
    expect(await notice(page).textContent()).toContain("Barkod Üretilemedi");
    expect(await dialog.locator('input[name="barcode"]').inputValue()).toMatch(/^869\d{10}$/);
    await context.close();
  });

  it("closes on Esc from its fields and saves nothing", async () => {
    const { context, page } = await openInventory();
    await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
    const dialog = page.getByTestId("product-new-dialog");
    await dialog.locator('input[name="name"]').fill("Yarım Kalan");
    await dialog.locator('input[name="name"]').press("Escape");
    await dialog.waitFor({ state: "detached" });
    await row(page, "prod-1").getByRole("button", { name: "Ürün Kimlik Kartını Düzenle" }).click();
    const edit = page.getByTestId("product-edit-dialog");
    await edit.locator('input[name="name"]').press("Escape");
    await edit.waitFor({ state: "detached" });
    expect(await callsOf(page, "erp_create_product")).toHaveLength(0);
    expect(await callsOf(page, "erp_update_product")).toHaveLength(0);
    await context.close();
  });

  it("shows the core's refusal and keeps the form open", async () => {
    const { context, page } = await openInventory(
      inventoryFixtures({ erp_create_product: { err: "'URN-1001' stok koduna sahip aktif bir ürün zaten mevcut!" } }),
    );
    await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
    const dialog = page.getByTestId("product-new-dialog");
    await dialog.locator('input[name="name"]').fill("Kopya");
    await dialog.getByRole("button", { name: "Ürün Kimliğini Kaydet" }).click();
    await page.getByTestId("inventory-status").getByText("Kayıt hatası: 'URN-1001' stok koduna sahip aktif bir ürün zaten mevcut!").waitFor();
    expect(await notice(page).textContent()).toContain("Kayıt Hatası");
    expect(await dialog.isVisible()).toBe(true);
    await context.close();
  });

  it("edits a product and keeps its other barcodes", async () => {
    const { context, page } = await openInventory();
    await row(page, "prod-1").getByRole("button", { name: "Ürün Kimlik Kartını Düzenle" }).click();
    const dialog = page.getByTestId("product-edit-dialog");
    expect(await dialog.getByTestId("stock-band").textContent()).toContain("Depoda Tanımlı (12 ADET)");
    expect(await dialog.locator('input[name="saleLira"]').inputValue()).toBe("299,9");
    await dialog.locator('input[name="saleLira"]').fill("12,345");
    await dialog.locator('input[name="minStock"]').fill("3");
    await dialog.getByRole("button", { name: "Kimlik Değişikliklerini Kaydet" }).click();
    await page.getByTestId("inventory-status").getByText("Ürün güncellendi: Slim Fit Gömlek").waitFor();
    // The barcode field was not changed: both stored barcodes are sent back.
    let [update] = await callsOf(page, "erp_update_product");
    expect(update!.args.payload).toMatchObject({
      id: "prod-1",
      sale_price: 1235,
      purchase_price: 15000,
      min_stock_level: 3,
      barcodes: ["8690000000011", "8690000000028"],
    });
    expect(Object.keys(update!.args.payload as object)).not.toContain("current_stock");
    // A changed barcode replaces only the one the form showed.
    await row(page, "prod-1").getByRole("button", { name: "Ürün Kimlik Kartını Düzenle" }).click();
    await dialog.locator('input[name="barcode"]').fill("8691111111116");
    await dialog.getByRole("button", { name: "Kimlik Değişikliklerini Kaydet" }).click();
    await expect.poll(async () => (await callsOf(page, "erp_update_product")).length).toBe(2);
    update = (await callsOf(page, "erp_update_product"))[1];
    expect((update!.args.payload as { barcodes: string[] }).barcodes).toEqual(["8691111111116", "8690000000028"]);
    await context.close();
  });
});

describe("reads that fail", () => {
  it("an edit whose stored barcodes cannot be read says so and saves nothing", async () => {
    const { context, page } = await openInventory(inventoryFixtures({ erp_list_product_barcodes: { err: "Veritabanı kilitli" } }));
    await row(page, "prod-1").getByRole("button", { name: "Ürün Kimlik Kartını Düzenle" }).click();
    const dialog = page.getByTestId("product-edit-dialog");
    const error = dialog.getByTestId("load-error");
    await error.waitFor();
    expect(await error.textContent()).toContain("Ürünün kayıtlı barkodları yüklenemedi:");
    expect(await error.getByTestId("load-error-text").textContent()).toBe("Veritabanı kilitli");
    expect(await dialog.getByRole("button", { name: "Kimlik Değişikliklerini Kaydet" }).isDisabled()).toBe(true);
    expect(await callsOf(page, "erp_update_product")).toEqual([]);
    await context.close();
  });

  it("a count and a bulk entry whose warehouse figures cannot be read say so and cannot be saved", async () => {
    const { context, page } = await openInventory(inventoryFixtures({ erp_get_warehouse_stocks: { err: "Depo stokları okunamadı (disk hatası)" } }));
    await row(page, "prod-1").getByRole("button", { name: "Depo Fiili Stok Sayımı / Düzeltme" }).click();
    const count = page.getByTestId("count-dialog");
    await count.getByTestId("load-error").waitFor();
    expect(await count.getByTestId("load-error").textContent()).toContain("Depo stoğu yüklenemedi:");
    expect(await count.getByTestId("load-error-text").textContent()).toBe("Depo stokları okunamadı (disk hatası)");
    expect(await count.getByTestId("count-expected").textContent()).toBe("…");
    // Nothing can be typed against a figure that is not there.
    expect(await count.getByLabel("Fiili Sayılan Miktar").isDisabled()).toBe(true);
    expect(await count.getByRole("button", { name: "Sayımı Onayla & Stoğu Güncelle" }).isDisabled()).toBe(true);
    await count.getByRole("button", { name: "Vazgeç" }).click();
    await page.getByRole("button", { name: "Toplu Stok" }).click();
    const bulk = page.getByTestId("bulk-stock-dialog");
    await bulk.getByTestId("load-error").waitFor();
    expect(await bulk.getByTestId("load-error").textContent()).toContain("Depo stokları yüklenemedi:");
    expect(await bulk.getByLabel(/ yeni stok$/).first().isDisabled()).toBe(true);
    expect(await bulk.getByRole("button", { name: "Tüm Stok Değişikliklerini Kaydet" }).isDisabled()).toBe(true);
    expect((await bridgeCalls(page)).filter((c) => c.cmd === "erp_execute_stock_count" || c.cmd === "erp_bulk_update_stocks")).toEqual([]);
    await context.close();
  });
});

describe("removal", () => {
  it("removes one product and records its tombstone", async () => {
    const { context, page } = await openInventory();
    await row(page, "prod-1").getByRole("button", { name: "Ürünü Kaldır (geçmişi olan pasifleştirilir, olmayan silinir)" }).click();
    const dialog = page.getByTestId("product-delete-dialog");
    expect(await dialog.textContent()).toContain("Mevcut Depo Stoğu: 12 ADET");
    await dialog.getByRole("button", { name: "Pasifleştir (Geçmişi Korunur)" }).click();
    await page.getByTestId("inventory-status").getByText("Ürün pasifleştirildi: Slim Fit Gömlek").waitFor();
    expect((await callsOf(page, "erp_delete_product"))[0]!.args).toEqual({ productId: "prod-1" });
    const tombstones = await page.evaluate(() => JSON.parse(localStorage.getItem("pelvaro_deleted_product_tombstones") ?? "[]"));
    expect(tombstones).toEqual([{ id: "prod-1", deletedAt: expect.any(String) }]);
    await context.close();
  });

  it("a refused removal records nothing", async () => {
    const { context, page } = await openInventory(inventoryFixtures({ erp_delete_product: { err: "Veritabanı kilitli" } }));
    await row(page, "prod-2").getByRole("button", { name: "Ürünü Kaldır (geçmişi olan pasifleştirilir, olmayan silinir)" }).click();
    await page.getByTestId("product-delete-dialog").getByRole("button", { name: "Pasifleştir (Geçmişi Korunur)" }).click();
    await page.getByTestId("inventory-status").getByText("Silme hatası: Veritabanı kilitli").waitFor();
    expect(await notice(page).textContent()).toContain("Ürün kaldırılamadı: Veritabanı kilitli");
    expect(await page.evaluate(() => localStorage.getItem("pelvaro_deleted_product_tombstones"))).toBeNull();
    await context.close();
  });

  it("removes the selection, hidden rows too, and records each tombstone", async () => {
    const { context, page } = await openInventory();
    await page.getByTestId("select-all").check();
    await page.getByTestId("inventory-search").fill("gömlek");
    await expect.poll(() => page.getByTestId("product-row").count()).toBe(1);
    await page.getByRole("button", { name: "Seçilenleri Sil (2)" }).click();
    await page.getByTestId("confirm-backdrop").getByRole("button", { name: "Seçilenleri Sil (2)" }).click();
    await expect.poll(async () => (await callsOf(page, "erp_bulk_delete_products")).length).toBe(1);
    expect((await callsOf(page, "erp_bulk_delete_products"))[0]!.args).toEqual({ productIds: ["prod-1", "prod-2"] });
    await page.getByText("2 adet ürün başarıyla silindi / kaldırıldı.").waitFor();
    const ids = await page.evaluate(() =>
      (JSON.parse(localStorage.getItem("pelvaro_deleted_product_tombstones") ?? "[]") as { id: string }[]).map((t) => t.id),
    );
    expect(ids).toEqual(["prod-1", "prod-2"]);
    await page.getByText("Depodaki Ürünler").waitFor();
    await context.close();
  });
});

describe("categories and the label", () => {
  it("adds and removes categories", async () => {
    const { context, page } = await openInventory();
    await page.getByRole("button", { name: "Kategoriler (2)" }).click();
    const dialog = page.getByTestId("categories-dialog");
    await dialog.getByPlaceholder("Yeni kategori adı (örn: Gıda, Aksesuar)...").fill("  Ayakkabı ");
    await dialog.getByRole("button", { name: "Ekle" }).click();
    await page.getByTestId("inventory-status").getByText("Kategori eklendi: Ayakkabı").waitFor();
    expect((await callsOf(page, "erp_create_category"))[0]!.args).toEqual({ name: "Ayakkabı", parentId: null });
    await expect.poll(() => dialog.getByTestId("category-row").count()).toBe(3);
    expect(await dialog.getByTestId("category-row").first().textContent()).toContain("Giyim1");
    await dialog.getByTestId("category-row").first().getByRole("button", { name: "Kategoriyi Sil" }).click();
    const confirm = page.getByTestId("confirm-backdrop");
    expect(await confirm.textContent()).toContain('"Giyim" kategorisini silmek istediğinize emin misiniz?');
    await confirm.getByRole("button", { name: "Sil" }).click();
    await page.getByText('"Giyim" kategorisi silindi.').waitFor();
    expect((await callsOf(page, "erp_delete_category"))[0]!.args).toEqual({ categoryId: "cat-1" });
    await context.close();
  });

  it("previews a barcode-less product's label with the corrected placeholder code", async () => {
    const { context, page } = await openInventory();
    await row(page, "prod-2").getByRole("button", { name: "Fiyat & Barkod Etiketi Bas" }).click();
    const preview = page.getByTestId("label-preview");
    expect(await preview.textContent()).toContain("Kod: KMR-7 | Menşei: TR");
    expect(await preview.textContent()).toContain("₺299,90");
    const image = preview.getByTestId("barcode-image");
    expect(await image.getAttribute("data-kind")).toBe("EAN13");
    expect(await image.getAttribute("aria-label")).toBe("8690000000005");
    expect(await image.locator("rect").count()).toBeGreaterThan(20);
    await page.evaluate(() => {
      window.print = () => undefined;
    });
    await page.getByRole("button", { name: "Yazıcıya Gönder" }).click();
    await page.getByTestId("inventory-status").getByText("Etiket yazdırma penceresi açıldı: Deri Kemer").waitFor();
    await context.close();
  });
});
