// The invoice form and the bulk entry with the bridge fake: the choices it
// opens with, the preview, what a save sends, new products created once,
// and rows pasted out of a spreadsheet.
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { bridgeCalls, type FakeAnswer, type RecordedCall, setAnswer } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { watchText } from "./support/seen";
import { browser } from "./support/shared-browser";
import { productRow } from "./support/products";

vi.setConfig({ testTimeout: 90_000 });


const account = (id: string, account_type: string, name: string) => ({
  id, account_type, code: id.toUpperCase(), name, credit_limit: 0, current_balance: 0, is_active: true, created_at: 0,
});
const PRODUCTS = [productRow()];
const FIXTURES: Record<string, FakeAnswer> = {
  erp_list_invoices: { ok: { total: 0, sale_count: 0, sale_total: 0, purchase_count: 0, purchase_total: 0, rows: [] } },
  // A customer first: a purchase must still choose the supplier.
  erp_list_accounts: { ok: [account("acc-c1", "CUSTOMER", "Deniz Tekstil"), account("acc-s1", "SUPPLIER", "Kumaş Tedarik")] },
  erp_list_warehouses: { ok: [{ id: "wh-01", branch_id: "br-01", code: "D01", name: "Merkez Depo", is_default: true, is_active: true }] },
  erp_list_products: { ok: PRODUCTS },
  erp_list_categories: { ok: [{ id: "cat-1", name: "Gömlek", parent_id: null }] },
  erp_list_units: { ok: [{ id: "unit-adet", name: "Adet", code: "ADET" }] },
  erp_create_product: { ok: "prod-new-1" },
  erp_save_invoice: { ok: "INV-NEW", delayMs: 300 },
};

async function openForm(type: "Yeni Alış Faturası" | "Yeni Satış Faturası", fixtures: Record<string, FakeAnswer> = {}): Promise<Page> {
  const { page } = await openApp(browser, { route: "/invoices", storage: signedIn(), fixtures: { ...FIXTURES, ...fixtures } });
  await expect.poll(async () => (await bridgeCalls(page)).some((c) => c.cmd === "erp_list_units")).toBe(true);
  await page.getByRole("button", { name: type }).click();
  await page.getByTestId("invoice-form").waitFor();
  return page;
}

const callsOf = async (page: Page, cmd: string): Promise<RecordedCall[]> => (await bridgeCalls(page)).filter((c) => c.cmd === cmd);
const notice = (page: Page, type: string) => page.locator(`[data-notice-type=${type}]`).last();
const saveButton = (page: Page) => page.getByRole("button", { name: "Faturayı Onayla & Kaydet" });

describe("invoice form", () => {
  it("opens a purchase on the supplier, previews 3 × 10 lira at %20 and sends kuruş", async () => {
    const page = await openForm("Yeni Alış Faturası");
    await page.getByRole("dialog", { name: "Yeni Alış Faturası (Mal Girişi)" }).waitFor();
    expect(await page.getByTestId("form-invoice-no").inputValue()).toMatch(new RegExp(`^ALS${new Date().getFullYear()}\\d{8}$`));
    expect(await page.getByTestId("form-account").inputValue()).toBe("acc-s1");
    expect(await page.getByTestId("form-account").locator("option").allInnerTexts()).toEqual(["Kumaş Tedarik (ACC-S1)"]);
    expect(await page.getByTestId("line-price").inputValue()).toBe("200");
    await page.getByTestId("line-quantity").fill("3");
    await page.getByTestId("line-price").fill("10");
    await page.getByTestId("line-rate").selectOption("2000");
    expect(await page.getByTestId("form-total-base").innerText()).toBe("₺25,00");
    expect(await page.getByTestId("form-total-vat").innerText()).toBe("₺5,00");
    expect(await page.getByTestId("form-total").innerText()).toBe("₺30,00");
    await page.getByTestId("form-notes").fill("  İrsaliye 42 ");
    const busy = await watchText(page, "Kaydediliyor...");
    await saveButton(page).click();
    await notice(page, "success").waitFor();
    expect(await busy()).toBe(true);
    expect(await notice(page, "success").innerText()).toContain("no'lu fatura ve resmi muhasebe yevmiye fişi oluşturuldu.");
    await page.getByTestId("invoice-form").waitFor({ state: "detached" });
    const [save] = await callsOf(page, "erp_save_invoice");
    const payload = save!.args.payload as Record<string, unknown>;
    expect(payload).toMatchObject({ invoice_type: "PURCHASE", account_id: "acc-s1", warehouse_id: "wh-01", notes: "İrsaliye 42" });
    expect((payload.due_date as number) - (payload.issue_date as number)).toBe(2592000);
    expect(payload.items).toEqual([
      { product_id: "prod-1", variant_id: null, quantity: 3, unit_price: 1000, discount_rate: 0, tax_rate: 2000, title_snapshot: "Keten Gömlek", code_snapshot: null, barcode_snapshot: null },
    ]);
    // The list, then the reference lists, reload after the save.
    const after = (await bridgeCalls(page)).map((c) => c.cmd);
    const saved = after.indexOf("erp_save_invoice");
    expect(after.indexOf("erp_list_invoices", saved)).toBeGreaterThan(saved);
    expect(after.indexOf("erp_list_products", saved)).toBeGreaterThan(after.indexOf("erp_list_invoices", saved));
  });

  it("creates a new line's product once, even when the invoice save fails and is repeated", async () => {
    const page = await openForm("Yeni Alış Faturası", { erp_save_invoice: { err: "1. satır: Miktar pozitif olmalıdır." } });
    await page.getByRole("button", { name: "+ Yeni Ürün Ekle" }).click();
    await saveButton(page).click();
    expect(await notice(page, "error").innerText()).toContain("Lütfen 2. satırdaki ürün adını giriniz.");
    expect(await callsOf(page, "erp_create_product")).toHaveLength(0);

    await page.getByTestId("new-name").fill("  Yün Atkı ");
    await page.getByTestId("form-line").nth(1).getByTestId("line-price").fill("100");
    expect(await page.getByTestId("new-sale-price").inputValue()).toBe("135");
    await page.getByTestId("new-code").fill("");
    await saveButton(page).click();
    await expect.poll(() => notice(page, "error").innerText()).toContain("1. satır: Miktar pozitif olmalıdır.");
    expect(await page.locator("[data-notice-type=error] .notice-title").last().innerText()).toBe("Fatura Kayıt Hatası");
    const [created] = await callsOf(page, "erp_create_product");
    expect(created!.args.payload).toMatchObject({
      product_type: "GOODS", name: "Yün Atkı", category_id: "cat-1", brand_id: null, unit_id: "unit-adet", vat_rate: 2000,
      purchase_price: 10000, sale_price: 13500, min_stock_level: 5, initial_stock: 0, warehouse_id: "wh-01",
    });
    expect((created!.args.payload as { code: string }).code).toMatch(/^URN-\d{4}-2$/);
    expect(await page.getByTestId("invoice-form").isVisible()).toBe(true);

    await setAnswer(page, "erp_save_invoice", { ok: "INV-NEW" });
    await saveButton(page).click();
    await expect.poll(() => notice(page, "success").count()).toBe(1);
    expect(await callsOf(page, "erp_create_product")).toHaveLength(1);
    const saves = await callsOf(page, "erp_save_invoice");
    const items = (saves[1]!.args.payload as { items: Record<string, unknown>[] }).items;
    expect(items[1]).toMatchObject({ product_id: "prod-new-1", title_snapshot: "Yün Atkı", unit_price: 10000 });
  });

  it("with an empty catalog, a line left on — is refused before any product is made", async () => {
    const page = await openForm("Yeni Alış Faturası", { erp_list_products: { ok: [] } });
    expect(await page.getByTestId("line-product").inputValue()).toBe("");
    await page.getByRole("button", { name: "+ Yeni Ürün Ekle" }).click();
    await page.getByTestId("new-name").fill("Yün Atkı");
    await page.getByTestId("form-line").nth(1).getByTestId("line-price").fill("100");
    await saveButton(page).click();
    await expect.poll(() => notice(page, "error").innerText()).toContain("Lütfen 1. satır için bir ürün seçin veya satırı yeni ürün yapın.");
    expect(await callsOf(page, "erp_create_product")).toHaveLength(0);
    expect(await callsOf(page, "erp_save_invoice")).toHaveLength(0);
    expect(await page.getByTestId("invoice-form").isVisible()).toBe(true);
  });

  it("stops at missing information without calling the core", async () => {
    const page = await openForm("Yeni Satış Faturası", { erp_list_accounts: { ok: [account("acc-s1", "SUPPLIER", "Kumaş Tedarik")] } });
    await saveButton(page).click();
    await notice(page, "warning").waitFor();
    expect(await notice(page, "warning").innerText()).toContain("Lütfen Cari Hesap, Depo ve en az bir fatura kalemi girin.");
    expect(await callsOf(page, "erp_save_invoice")).toHaveLength(0);
  });

  it("keeps its lines when closed with Vazgeç and starts afresh when opened again", async () => {
    const page = await openForm("Yeni Alış Faturası");
    await page.getByRole("button", { name: "Mevcut Ürün Ekle" }).click();
    expect(await page.getByTestId("form-line-count").innerText()).toBe("2 Kalem");
    await page.getByRole("button", { name: "Vazgeç" }).click();
    await page.getByRole("button", { name: "Yeni Satış Faturası" }).click();
    expect(await page.getByTestId("form-line-count").innerText()).toBe("1 Kalem");
    expect(await page.getByTestId("form-account").inputValue()).toBe("acc-c1");
    expect(await page.getByTestId("line-price").inputValue()).toBe("459,9");
  });
});

describe("bulk entry", () => {
  it("reads pasted rows, matches known products and puts them on a purchase at the purchase price, in place of the untouched opening line", async () => {
    const page = await openForm("Yeni Alış Faturası");
    await page.getByRole("button", { name: "Toplu Ürün Girişi" }).click();
    expect(await page.getByTestId("bulk-row").count()).toBe(5);
    await page.getByRole("button", { name: "Excel'den Yapıştır" }).click();
    expect(await page.getByRole("button", { name: "Ayrıştır ve Tabloya Aktar" }).isDisabled()).toBe(true);
    await page.getByTestId("bulk-paste").fill("Spor Çanta Lacivert;10;210,50;399\r\n\r\n8690000000011\tKeten Gömlek\t2\t100\n;;;\n");
    await page.getByRole("button", { name: "Ayrıştır ve Tabloya Aktar" }).click();
    expect(await notice(page, "success").innerText()).toContain("2 adet ürün başarıyla listeye aktarıldı.");
    expect(await page.getByTestId("bulk-badge").allInnerTexts()).toEqual(["Yeni", "Kayıtlı"]);
    expect(await page.getByTestId("bulk-sale").nth(1).inputValue()).toBe("130");
    expect(await page.getByTestId("bulk-total").innerText()).toBe("₺2.305,00");
    await page.getByRole("button", { name: "%10" }).click();
    await page.getByRole("button", { name: "Faturaya Aktar (2 Kalem)" }).click();
    expect(await notice(page, "success").innerText()).toContain("2 kalem ürün alış faturası satırlarına aktarıldı.");
    await page.getByTestId("bulk-entry").waitFor({ state: "detached" });
    // The pasted block adds only its own lines: the opening line as the form made it gives way.
    expect(await page.getByTestId("form-line-count").innerText()).toBe("2 Kalem");
    const prices = await page.getByTestId("line-price").evaluateAll((els) => els.map((e) => (e as HTMLInputElement).value));
    expect(prices).toEqual(["210,5", "100"]);
    expect(await page.getByTestId("new-name").inputValue()).toBe("Spor Çanta Lacivert");
    expect(await page.getByTestId("line-rate").nth(0).inputValue()).toBe("1000");
  });

  it("on a sales invoice takes the sale price and replaces a blank opening line", async () => {
    const page = await openForm("Yeni Satış Faturası", { erp_list_products: { ok: [] } });
    await page.getByRole("button", { name: "Toplu Ürün Girişi" }).click();
    await page.getByTestId("bulk-barcode").first().fill("x");
    await page.getByTestId("bulk-name").first().fill("Bere");
    await page.getByTestId("bulk-purchase").first().fill("40");
    expect(await page.getByTestId("bulk-sale").first().inputValue()).toBe("54");
    await page.getByTestId("bulk-sale").first().fill("60");
    await page.getByTestId("bulk-quantity").first().fill("2");
    expect(await page.getByTestId("bulk-valid").innerText()).toBe("1 Kalem");
    expect(await page.getByTestId("bulk-amount").first().innerText()).toBe("₺120,00");
    await page.getByRole("button", { name: "Boşları Temizle" }).click();
    expect(await page.getByTestId("bulk-row").count()).toBe(1);
    await page.getByRole("button", { name: "Faturaya Aktar (1 Kalem)" }).click();
    expect(await notice(page, "success").innerText()).toContain("1 kalem ürün satış faturası satırlarına aktarıldı.");
    expect(await page.getByTestId("form-line-count").innerText()).toBe("1 Kalem");
    expect(await page.getByTestId("line-price").inputValue()).toBe("60");
    expect(await page.getByTestId("new-sale-price").inputValue()).toBe("60");
  });
});
