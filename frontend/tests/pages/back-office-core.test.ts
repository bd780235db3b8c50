// The back-office pages against the real core (the test-only host), as a
// shop owner uses them: one search rule for Turkish letters on accounts,
// expenses, the catalog and the till; amounts as Turkish users write them; an import
// that saves only what it could read and lists the rest with the
// spreadsheet's row; a list that fails shows its error.
import * as XLSX from "@e965/xlsx";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import { hostCall, hostSql, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";
import { productPayload } from "./support/products";

vi.setConfig({ testTimeout: 120_000 });

let host: PageHost;
const sql = <T>(query: string): T[] => hostSql<T>(host, query);

const product = (code: string, name: string, barcode: string) => productPayload({ code, name, barcodes: [barcode] });
const account = (code: string, name: string) => ({
  payload: { account_type: "CUSTOMER", code, name, tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0 },
});

beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
  await hostCall(host, "erp_create_product", product("SRC-1", "İpek Şal", "8690000300011"));
  await hostCall(host, "erp_create_product", product("SRC-2", "ŞİFON BLUZ", "8690000300028"));
  await hostCall(host, "erp_create_product", product("SRC-3", "Işıklı Kemer", "8690000300035"));
  await hostCall(host, "erp_create_account", account("CAR-IPEK", "İPEK TEKSTİL"));
  await hostCall(host, "erp_create_account", account("CAR-ISIK", "ışıklar konfeksiyon"));
  await hostCall(host, "erp_record_expense", {
    categoryId: "exp-elektrik",
    cashBankAccountId: "cb-01",
    amount: 45000,
    receiptNo: null,
    description: "İnternet faturası",
  });
});
afterAll(async () => {
  await host?.close();
});

async function open(route: string, heading: string | RegExp): Promise<Page> {
  const { page } = await openOnHost(browser, host, route);
  await page.getByRole("heading", { level: 1, name: heading }).waitFor();
  return page;
}

// The names a search leaves on the page, once the list has settled.
async function found(search: Locator, rows: Locator, query: string, names: string[]): Promise<string[]> {
  await search.fill(query);
  const texts = await rows.allInnerTexts();
  return names.filter((n) => texts.some((t) => t.includes(n)));
}

describe("the searches table: one rule for Turkish letters", () => {
  const TABLE: [string, string[]][] = [
    ["ipek", ["İpek Şal", "İPEK TEKSTİL"]],
    ["İPEK", ["İpek Şal", "İPEK TEKSTİL"]],
    ["ışık", ["Işıklı Kemer", "ışıklar konfeksiyon"]],
    ["IŞIK", ["Işıklı Kemer", "ışıklar konfeksiyon"]],
    ["şifon", ["ŞİFON BLUZ"]],
    ["ŞİFON", ["ŞİFON BLUZ"]],
    ["internet", ["İnternet faturası"]],
    ["İNTERNET", ["İnternet faturası"]],
  ];
  const pages: [string, string, string | RegExp, (p: Page) => Locator, (p: Page) => Locator, string[]][] = [
    ["catalog", "/inventory", "Depo & Stok Yönetimi", (p) => p.getByTestId("inventory-search"), (p) => p.getByTestId("product-row"), ["İpek Şal", "ŞİFON BLUZ", "Işıklı Kemer"]],
    ["accounts", "/accounts", "Cari Hesap Yönetimi", (p) => p.getByPlaceholder("Cari ünvan, kod, telefon veya vergi no ile ara..."), (p) => p.getByTestId("accounts-table").locator("tbody tr"), ["İPEK TEKSTİL", "ışıklar konfeksiyon"]],
    ["expenses", "/finance", /Kasa & Gider Yönetimi/, (p) => p.getByPlaceholder("Masraf açıklaması, fiş no veya kategori ara..."), (p) => p.getByTestId("expenses-table").locator("tbody tr"), ["İnternet faturası"]],
  ];
  it.each(pages)("on %s", async (_name, route, heading, search, rows, names) => {
    const page = await open(route, heading);
    await expect.poll(async () => (await rows(page).allInnerTexts()).join("\n")).toContain(names[0]!);
    for (const [query, hits] of TABLE) {
      const wanted = hits.filter((h) => names.includes(h));
      await expect.poll(() => found(search(page), rows(page), query, names), { message: query }).toEqual(wanted);
    }
    await page.context().close();
  });

  it("on the till's product search", async () => {
    const { page } = await openOnHost(browser, host, "/pos");
    await page.getByRole("button", { name: "Elle Satış (İsimle Ara)" }).click();
    const search = page.getByTestId("search-input");
    const entries = page.getByTestId("search-entry");
    const names = ["İpek Şal", "ŞİFON BLUZ", "Işıklı Kemer"];
    await search.fill("");
    await expect.poll(async () => (await entries.allInnerTexts()).join("\n")).toContain(names[0]!);
    for (const [query, hits] of TABLE) {
      const wanted = hits.filter((h) => names.includes(h));
      await expect.poll(() => found(search, entries, query, names), { message: query }).toEqual(wanted);
    }
    await page.context().close();
  });
});

it("the number forms table on the product form: Turkish and plain forms save the same kuruş; an unreadable price is refused", async () => {
  const page = await open("/inventory", "Depo & Stok Yönetimi");
  const cases: [string, string, number][] = [
    ["NUM-1", "1.234,56", 123456],
    ["NUM-2", "1234,56", 123456],
    ["NUM-3", "1234.56", 123456],
  ];
  for (const [code, typed, kurus] of cases) {
    await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
    const dialog = page.getByTestId("product-new-dialog");
    await dialog.locator('input[name="code"]').fill(code);
    await dialog.locator('input[name="name"]').fill(`Sayı ${code}`);
    await dialog.locator('input[name="saleLira"]').fill(typed);
    await dialog.locator('input[name="purchaseLira"]').fill(typed);
    await dialog.locator('input[name="barcode"]').fill("");
    await dialog.getByRole("button", { name: "Ürün Kimliğini Kaydet" }).click();
    await page.getByTestId("inventory-status").getByText(`Ürün başarıyla kaydedildi: Sayı ${code}`).waitFor();
    expect(sql(`SELECT sale_price, purchase_price FROM products WHERE code = '${code}'`)).toEqual([{ sale_price: kurus, purchase_price: kurus }]);
  }
  await page.getByRole("button", { name: "Yeni Ürün Tanımla" }).click();
  const dialog = page.getByTestId("product-new-dialog");
  await dialog.locator('input[name="code"]').fill("NUM-4");
  await dialog.locator('input[name="name"]').fill("Okunamayan");
  await dialog.locator('input[name="saleLira"]').fill("on beş");
  await dialog.getByRole("button", { name: "Ürün Kimliğini Kaydet" }).click();
  expect(await dialog.getByTestId("product-form-problem").textContent()).toBe('Satış fiyatı okunamadı: "on beş" (örnek: 1.234,56 veya 1234,56)');
  expect(sql("SELECT code FROM products WHERE code = 'NUM-4'")).toEqual([]);
  await page.context().close();
});

it("the number forms table on the bulk paste: a pasted row reads as written; an unreadable cell is named and nothing is taken", async () => {
  const page = await open("/invoices", "Alış & Satış Faturaları");
  await page.getByRole("button", { name: "Yeni Alış Faturası" }).click();
  await page.getByRole("button", { name: /Toplu/ }).first().click();
  const paste = page.getByTestId("bulk-paste");
  await page.getByRole("button", { name: "Excel'den Yapıştır" }).click();
  await paste.fill("ipek eşarp\t2\t1.250,50\t2.000\nketen şal;3;1234,56;1500.5\nyün atkı;1;abc;100");
  await page.getByRole("button", { name: "Ayrıştır ve Tabloya Aktar" }).click();
  expect(await page.getByTestId("bulk-problem").allTextContents()).toEqual(['3. satır, Alış Fiyatı: "abc" okunamadı']);
  await paste.fill("ipek eşarp\t2\t1.250,50\t2.000\nketen şal;3;1234,56;1500.5");
  await page.getByRole("button", { name: "Ayrıştır ve Tabloya Aktar" }).click();
  await expect.poll(() => page.getByTestId("bulk-purchase").count()).toBe(2);
  const values = async (id: string) => Promise.all((await page.getByTestId(id).all()).map((l) => l.inputValue()));
  expect(await values("bulk-quantity")).toEqual(["2", "3"]);
  expect(await values("bulk-purchase")).toEqual(["1250,5", "1234,56"]);
  expect(await values("bulk-sale")).toEqual(["2000", "1500,5"]);
  await page.context().close();
});

it("an .xlsx with bad rows saves only the good ones, as read, and lists each bad one with its spreadsheet row", async () => {
  const sheet = XLSX.utils.aoa_to_sheet([
    ["Ürün Listesi"],
    ["Stok Kodu", "Ürün Adı", "Barkod", "Kategori", "Alış Fiyatı", "Satış Fiyatı", "KDV", "Stok"],
    ["IMX-1", "Kadife Ceket", "8690000400018", "Giyim", "1.250,50", "2.000", "%10", 4],
    ["IMX-2", "", "8690000400025", "Giyim", 10, 20, 20, 1],
    ["IMX-3", "Formül Satırı", "8690000400032", "Giyim", 10, 20, 20, 1],
    ["IMX-4", "Yazılı Fiyat", "8690000400049", "Giyim", "abc", "on beş", 20, 1],
    ["IMX-5", "Taken Barkod", "8690000300011", "Giyim", 10, 20, 20, 1],
    ["SRC-2", "Kodu Dolu", "8690000400056", "Giyim", 10, 20, 20, 1],
  ]);
  // A formula without a stored value, as some programs write them.
  sheet["B5"] = { t: "n", f: 'CONCATENATE("A","B")' };
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, "Ürünler");
  const buffer = XLSX.write(book, { type: "buffer", bookType: "xlsx" }) as Buffer;

  const page = await open("/inventory", "Depo & Stok Yönetimi");
  await page.getByRole("button", { name: "Excel / AI" }).click();
  const dialog = page.getByTestId("import-dialog");
  await dialog.getByTestId("ai-switch").uncheck();
  await dialog.getByTestId("import-file").setInputFiles({ name: "kotu.xlsx", mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", buffer });
  await dialog.getByText("3 ürün yerel akıllı eşleştirme motoru ile hazırlandı. 3 satır okunamadı ve kaydedilmeyecek.").waitFor();
  await dialog.getByRole("button", { name: "3 Ürünü Sisteme Kaydet" }).click();
  await dialog.getByTestId("import-message").getByText("2 ürün kaydedildi. 1 satır kaydedilmedi.").waitFor();
  expect(await dialog.getByTestId("import-refused-row").allTextContents()).toEqual([
    "Satır 4 (IMX-2): ürün adı yok",
    "Satır 5 (IMX-3): ürün adı formül içeriyor; değeri okunamadı",
    'Satır 6 (Yazılı Fiyat): satış fiyatı okunamadı: "on beş"; alış fiyatı okunamadı: "abc"',
    "Satır 7 (Taken Barkod): barkod 8690000300011 başka bir üründe kayıtlı",
  ]);
  const notes = await dialog.getByTestId("import-note").allTextContents();
  expect(notes).toHaveLength(1);
  expect(notes[0]).toMatch(/^Satır 8 \(Kodu Dolu\): stok kodu "SRC-2" kullanımda olduğundan ".+" olarak kaydedildi$/);
  expect(
    sql("SELECT p.name, p.vat_rate, p.purchase_price, p.sale_price FROM products p WHERE p.name IN ('Kadife Ceket', 'Kodu Dolu', 'Taken Barkod', 'Yazılı Fiyat', 'Formül Satırı') ORDER BY p.name"),
  ).toEqual([
    { name: "Kadife Ceket", vat_rate: 1000, purchase_price: 125050, sale_price: 200000 },
    { name: "Kodu Dolu", vat_rate: 2000, purchase_price: 1000, sale_price: 2000 },
  ]);
  await page.context().close();
});

// The table that is moved away, and what the page shows once it is back:
// the shop has no invoices (their empty text), and its products.
it.each<[string, string, string, string, string, (p: Page) => Locator]>([
  ["invoices", "/invoices", "Alış & Satış Faturaları", "Fatura listesi", "Kayıtlı fatura evrakı bulunamadı.", (p) => p.getByText("Kayıtlı fatura evrakı bulunamadı.")],
  ["products", "/inventory", "Depo & Stok Yönetimi", "Ürün listesi", "Henüz kayıtlı ürün bulunmuyor", (p) => p.getByTestId("product-row").first()],
])("a list that fails to load shows its error, not an empty shop: %s", async (table, route, heading, what, empty, shown) => {
  sql(`ALTER TABLE ${table} RENAME TO ${table}_away`);
  let away = true;
  try {
    const page = await open(route, heading);
    const error = page.getByTestId("load-error").filter({ hasText: `${what} yüklenemedi` });
    await error.waitFor();
    expect(await error.getByTestId("load-error-text").textContent()).not.toBe("");
    expect(await page.getByText(empty).count()).toBe(0);
    // Once the list can be read again, the retry shows it.
    sql(`ALTER TABLE ${table}_away RENAME TO ${table}`);
    away = false;
    await error.getByRole("button", { name: "Tekrar Dene" }).click();
    await error.waitFor({ state: "detached" });
    await shown(page).waitFor();
    await page.context().close();
  } finally {
    if (away) sql(`ALTER TABLE ${table}_away RENAME TO ${table}`);
  }
});
