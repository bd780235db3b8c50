import type { BrowserContext, Page } from "playwright-core";
import { expect, it } from "vitest";
import { hash, openApp, signedIn } from "./support/browser";
import { bridgeCalls, emitCoreEvent, type FakeAnswer, setAnswer } from "./support/bridge-fake";
import { browser } from "./support/shared-browser";


const storeName = (page: Page) => page.getByTestId("store-name").textContent();
const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

// Storage refuses writes of the settings object, as a full disk quota does.
const storageFull = (ctx: BrowserContext) =>
  ctx.addInitScript(() => {
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k: string, v: string) {
      if (k === "pelvaro_store_settings" && (window as unknown as { __full?: boolean }).__full) {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      }
      return real.call(this, k, v);
    };
  });

it.each<[string, Record<string, string>, string]>([
  ["no settings: the session's store name", {}, "Moda Butik Kadıköy"],
  ["stored settings with a name", { pelvaro_store_settings: JSON.stringify({ storeName: "Tekstil Dünyası" }) }, "Tekstil Dünyası"],
  ["stored settings with an empty name", { pelvaro_store_settings: JSON.stringify({ storeName: "" }) }, "Moda Butik Kadıköy"],
  ["unreadable settings: the defaults", { pelvaro_store_settings: "{bozuk" }, "Pelvaro Mağazacılık & Tekstil"],
])("header store name with %s", async (_n, extra, expected) => {
  const { context, page } = await openApp(browser, { storage: signedIn(extra) });
  await expect.poll(() => storeName(page)).toBe(expected);
  await context.close();
});

it("a save merges over the defaults, updates the header and keeps fields the form does not show", async () => {
  const { context, page } = await openApp(browser, {
    storage: signedIn({ pelvaro_store_settings: JSON.stringify({ storeName: "Eski Ad", printerName: "Kendi Yazıcım" }) }),
    route: "/settings?tab=business",
  });
  await page.locator('input[name="storeName"]').fill("Yeni Ad");
  await page.getByRole("button", { name: "Kaydet", exact: true }).click();
  await page.getByText("Ayarlar Başarıyla Kaydedildi!").waitFor();
  await expect.poll(() => storeName(page)).toBe("Yeni Ad");
  const saved = JSON.parse((await stored(page, "pelvaro_store_settings"))!);
  expect(saved).toMatchObject({ storeName: "Yeni Ad", printerName: "Kendi Yazıcım", multiWarehouseEnabled: false, paperWidth: "80mm" });
  expect(await stored(page, "pelvaro_active_store_name")).toBe("Yeni Ad");
  // The seller was left as it was: nothing is sent for the core to refuse.
  expect(await callsOf(page, "save_seller_identity")).toEqual([]);
  await context.close();
});

it("a save hands the shop's seller identity to the core; a refusal is told", async () => {
  const { context, page } = await openApp(browser, { storage: signedIn(), route: "/settings?tab=business" });
  for (const [name, value] of [
    ["legalName", "Moda Butik Tekstil Ltd. Şti."], ["taxNumber", "4830012345"], ["taxOffice", "Kadıköy"], ["district", "Kadıköy"],
    ["city", "İstanbul"], ["mersisNo", "0483001234500017"], ["phone", "0216 000 00 00"], ["email", "fatura@modabutik.com.tr"],
  ]) await page.locator(`input[name="${name}"]`).fill(value!);
  await page.locator('textarea[name="address"]').fill("Moda Cad. 5");
  await page.getByRole("button", { name: "Kaydet", exact: true }).click();
  await page.getByText("Ayarlar Başarıyla Kaydedildi!").waitFor({ timeout: 5000 });
  await expect.poll(async () => (await callsOf(page, "save_seller_identity")).length).toBe(1);
  expect((await callsOf(page, "save_seller_identity"))[0]!.args).toEqual({
    identity: {
      legal_name: "Moda Butik Tekstil Ltd. Şti.", tax_number: "4830012345", tax_office: "Kadıköy", address: "Moda Cad. 5", district: "Kadıköy",
      city: "İstanbul", country: "Türkiye", phone: "0216 000 00 00", email: "fatura@modabutik.com.tr", mersis_no: "0483001234500017",
    },
  });
  expect(await page.locator('[data-notice-type="error"]').count()).toBe(0);
  await context.close();

  const refusal = "Doğrulama Hatası: Vergi kimlik numarası 10 haneli VKN ya da 11 haneli TCKN olmalıdır.";
  const second = await openApp(browser, { storage: signedIn(), route: "/settings?tab=business", fixtures: { save_seller_identity: { err: refusal } } });
  await second.page.locator('input[name="taxNumber"]').fill("123");
  await second.page.getByRole("button", { name: "Kaydet", exact: true }).click();
  const refused = notice(second.page, "error", "Fatura Satıcı Bilgileri Kaydedilemedi");
  await refused.waitFor();
  expect(await refused.locator(".notice-message").textContent()).toBe(refusal);
  await second.context.close();
}, 60_000);

it("a save with storage full shows the failure notice, keeps the old settings and the typed value", async () => {
  const before = JSON.stringify({ storeName: "Eski Ad" });
  const { context, page } = await openApp(browser, {
    storage: signedIn({ pelvaro_store_settings: before }),
    route: "/settings?tab=business",
    before: storageFull,
  });
  await page.evaluate(() => ((window as unknown as { __full: boolean }).__full = true));
  await page.locator('input[name="storeName"]').fill("Yeni Ad");
  await page.getByRole("button", { name: "Kaydet", exact: true }).click();
  const error = page.locator('[data-notice-type="error"]');
  await error.getByText("Ayarlar Kaydedilemedi").waitFor();
  expect(await error.locator(".notice-message").textContent()).toBe(
    "Bu cihazın tarayıcı depolama alanı dolu; kayıt yazılamadı. Önceki ayarlar geçerliliğini koruyor.",
  );
  expect(await page.getByText("Ayarlar Başarıyla Kaydedildi!").count()).toBe(0);
  expect(await stored(page, "pelvaro_store_settings")).toBe(before);
  expect(await storeName(page)).toBe("Eski Ad");
  expect(await page.locator('input[name="storeName"]').inputValue()).toBe("Yeni Ad");
  await context.close();
});

const WAREHOUSES = [
  { id: "wh-01", branch_id: "branch-01", code: "D-01", name: "Ana Depo", is_default: true, is_active: true },
  { id: "wh-07", branch_id: "branch-01", code: "D-07", name: "Vitrin", is_default: false, is_active: true },
];
const PRINTERS = ["Pelvaro_Fis", "Microsoft Print to PDF"];
const FIXTURES: Record<string, FakeAnswer> = {
  erp_list_warehouses: { ok: WAREHOUSES },
  get_installed_printers: { ok: PRINTERS },
  print_receipt: { ok: { success: true, bytes_sent: 512, target_description: "Pelvaro_Fis", duration_ms: 3 } },
};
const notice = (page: Page, type: string, title: string) => page.locator(`[data-notice-type="${type}"]`).filter({ hasText: title });
const storedSettings = async (page: Page) => JSON.parse((await stored(page, "pelvaro_store_settings")) ?? "null");
const callsOf = async (page: Page, cmd: string) => (await bridgeCalls(page)).filter((c) => c.cmd === cmd);
const confirmYes = (page: Page, text: string) => page.getByRole("alertdialog").getByRole("button", { name: text, exact: true }).click();

it("the list opens each section as an overlay; the back button returns to the list", async () => {
  const { context, page } = await openApp(browser, { storage: signedIn(), route: "/settings", fixtures: FIXTURES });
  await page.getByText("Ayarlar & Yapılandırma Merkezi").waitFor();
  await expect.poll(() => page.getByTestId("settings-version").textContent()).toBe("Pelvaro v1.0.4");
  expect(await page.locator("[data-section-link]").evaluateAll((els) => els.map((e) => e.getAttribute("data-section-link")))).toEqual([
    "business", "hardware", "promos", "cloud", "fiscal", "system", "catalog",
  ]);
  await page.locator('[data-section-link="fiscal"]').click();
  const overlay = page.getByTestId("settings-overlay");
  expect(await overlay.getAttribute("data-section")).toBe("fiscal");
  expect(hash(page)).toBe("#/settings?tab=fiscal");
  await overlay.getByText("GİB e-Arşiv / e-Fatura Entegratör Portalı").waitFor();
  await page.locator('select[name="gibEnvironment"]').selectOption("PRODUCTION");
  await page.getByRole("button", { name: "Kaydet", exact: true }).click();
  await page.getByTestId("settings-saved").getByText("Ayarlar kaydedildi.").waitFor();
  expect(await storedSettings(page)).toMatchObject({ gibEnvironment: "PRODUCTION", storeName: "Moda Butik Kadıköy" });
  await page.getByRole("button", { name: "Ayarlar", exact: true }).click();
  await page.getByTestId("settings-page").waitFor();
  expect(hash(page)).toBe("#/settings");
  // An unknown section shows the list alone.
  await page.evaluate(() => (window.location.hash = "#/settings?tab=yok"));
  await page.getByTestId("settings-page").waitFor();
  expect(await overlay.count()).toBe(0);
  await context.close();
});

it.each<[string, Record<string, FakeAnswer>, boolean, string, string]>([
  ["a printer that takes the job", {}, true, "success", "Test Fişi Gönderildi"],
  ["a printer that refuses it", { print_receipt: { err: "Yazıcı bulunamadı: Pelvaro_Fis" } }, false, "error", "Test Baskı Hatası"],
])("the printer test sends the fixed receipt to the listed printer: %s", async (_n, extra, drawer, type, title) => {
  const settings = JSON.stringify({ drawerKickEnabled: drawer, autoCutReceipt: true, receiptHeaderNote: "", phone: "0216 000 00 00" });
  const { context, page } = await openApp(browser, {
    storage: signedIn({ pelvaro_store_settings: settings }),
    route: "/settings?tab=hardware",
    fixtures: { ...FIXTURES, ...extra },
  });
  const choice = page.locator('select[name="printerName"]');
  await choice.waitFor();
  expect(await choice.locator("option").allTextContents()).toEqual([
    "Yazıcı seçilmedi (fiş basılmaz)",
    "Pelvaro_Fis (Termal / Yerel)",
    "Microsoft Print to PDF (Sanal PDF)",
  ]);
  // No printer is preset: the shop chooses one.
  expect(await choice.inputValue()).toBe("");
  expect(await page.locator('select[name="labelPrinterName"]').inputValue()).toBe("");
  await choice.selectOption("Pelvaro_Fis");
  expect(await page.getByTestId("printer-count").textContent()).toBe("Sistemde algılanan 2 yazıcı listelendi.");
  await page.getByRole("button", { name: "Yazıcıyı Test Et" }).click();
  const shown = notice(page, type, title);
  await shown.waitFor();
  expect(await shown.locator(".notice-message").textContent()).toBe(
    type === "success" ? '"Pelvaro_Fis" yazıcısına deneme fişi basıldı.' : "Yazıcı bulunamadı: Pelvaro_Fis",
  );
  const [call] = await callsOf(page, "print_receipt");
  const job = call!.args.job as Record<string, unknown>;
  expect(job.receipt_no).toMatch(/^TEST-[1-9]\d{4}$/);
  expect({ ...job, receipt_no: "TEST" }).toEqual({
    target: { type: "usb", config: { printer_name: "Pelvaro_Fis" } },
    store_name: "Moda Butik Kadıköy",
    title: "*** YAZICI TEST VE DENEME FİŞİ ***",
    receipt_no: "TEST",
    cashier: "Kasa #01 (Test)",
    items: [
      { name: "Test Kalemi 1 (ESC/POS)", quantity: 1, unit_price_kurus: 10000, total_kurus: 10000, vat_rate: 1000 },
      { name: "Deneme Satış Ürünü 2", quantity: 2, unit_price_kurus: 5000, total_kurus: 10000, vat_rate: 2000 },
    ],
    gross_total_kurus: 20000,
    discount_total_kurus: 0,
    vat_total_kurus: 2576,
    net_total_kurus: 20000,
    vat_breakdown: [
      { rate_percent: "%10", taxable_kurus: 9091, tax_kurus: 909 },
      { rate_percent: "%20", taxable_kurus: 8333, tax_kurus: 1667 },
    ],
    cut_paper: true,
    open_drawer: drawer,
    header_note: null,
    footer_note: "Mali değeri yoktur - Bilgi fişidir.\nBizi tercih ettiğiniz için teşekkür ederiz!\nDeğişim ve iade için fişinizi saklayınız (14 Gün).",
    address: null,
    phone: "0216 000 00 00",
    tax_id: null,
  });
  await context.close();
});

it("without printers the choice is a free text; outside the shell the test print is only a notice", async () => {
  const inShell = await openApp(browser, { storage: signedIn(), route: "/settings?tab=hardware", fixtures: { ...FIXTURES, get_installed_printers: { ok: [] } } });
  const field = inShell.page.locator('input[name="printerName"]');
  await field.waitFor();
  expect(await field.inputValue()).toBe("");
  await inShell.context.close();

  const { context, page } = await openApp(browser, { storage: signedIn(), route: "/settings?tab=hardware", plainBrowser: true });
  await page.locator('input[name="printerName"]').fill("Kasa Yazıcısı");
  await page.getByRole("button", { name: "Yazıcıyı Test Et" }).click();
  const info = notice(page, "info", "Tarayıcı Modu");
  await info.waitFor();
  expect(await info.locator(".notice-message").textContent()).toBe('"Kasa Yazıcısı" yazıcısına sanal test fişi gönderildi.');
  await context.close();
});

it("the multi-warehouse switch saves at once, with the unsaved name edit, which stays in the form", async () => {
  const { context, page } = await openApp(browser, { storage: signedIn(), route: "/settings?tab=business", fixtures: FIXTURES });
  await page.locator('input[name="storeName"]').fill("Kadıköy Şube");
  await page.getByRole("button", { name: "Ayarlar", exact: true }).click();
  await page.locator('[data-section-link="system"]').click();
  await expect.poll(() => page.getByTestId("warehouse-list").locator("li").allInnerTexts()).toEqual([
    expect.stringMatching(/Ana Depo\s+Kod: D-01\s+Varsayılan Satış Deposu ✓/),
    expect.stringMatching(/Vitrin\s+Kod: D-07\s+Depo \/ Raf/),
  ]);
  expect(await page.getByText("2 Aktif Depo").count()).toBe(1);
  expect(await page.getByTestId("multi-warehouse-state").textContent()).toBe("Kapalı (Tek Depo Modu)");
  expect(await stored(page, "pelvaro_store_settings")).toBeNull();

  await page.getByRole("switch", { name: "Çoklu Depo Yönetimi" }).click();
  await notice(page, "success", "Çoklu Depo Aktifleştirildi").getByText("Stok ekranında depolar, transfer ve depo filtreleri açıldı.").waitFor();
  expect(await page.getByTestId("multi-warehouse-state").textContent()).toBe("Açık (Çoklu Depo ve Transfer Aktif)");
  expect(await storedSettings(page)).toMatchObject({ storeName: "Kadıköy Şube", multiWarehouseEnabled: true });
  await expect.poll(() => storeName(page)).toBe("Kadıköy Şube");

  await page.getByRole("switch", { name: "Çoklu Depo Yönetimi" }).click();
  await notice(page, "success", "Çoklu Depo Kapatıldı").getByText("Sistem varsayılan tek depo moduna alındı.").waitFor();
  expect(await storedSettings(page)).toMatchObject({ storeName: "Kadıköy Şube", multiWarehouseEnabled: false });
  await page.getByRole("button", { name: "Ayarlar", exact: true }).click();
  await page.locator('[data-section-link="business"]').click();
  expect(await page.locator('input[name="storeName"]').inputValue()).toBe("Kadıköy Şube");
  await context.close();
});

it("a logo over 2 MB is refused with its text; a small one is previewed and kept only by a save", async () => {
  const { context, page } = await openApp(browser, { storage: signedIn(), route: "/settings?tab=business", fixtures: FIXTURES });
  const file = page.getByTestId("logo-file");
  await file.setInputFiles({ name: "buyuk.png", mimeType: "image/png", buffer: Buffer.alloc(3 * 1024 * 1024, 1) });
  const warning = notice(page, "warning", "Dosya Boyutu Büyük");
  await warning.waitFor();
  expect(await warning.locator(".notice-message").textContent()).toBe("Lütfen 2MB altında bir logo dosyası seçin.");
  expect(await page.getByRole("button", { name: "Logo Yükle" }).count()).toBe(1);
  expect(await page.getByTestId("preview-logo").count()).toBe(0);

  const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64");
  await file.setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: png });
  await notice(page, "info", "Logo Yüklendi").waitFor();
  await page.getByTestId("preview-logo").waitFor();
  expect(await page.getByRole("button", { name: "Değiştir" }).count()).toBe(1);
  expect(await stored(page, "pelvaro_store_settings")).toBeNull();
  await page.getByRole("button", { name: "Kaydet", exact: true }).click();
  await notice(page, "success", "Ayarlar Başarıyla Kaydedildi!").waitFor();
  expect((await storedSettings(page)).logoUrl).toBe(`data:image/png;base64,${png.toString("base64")}`);

  await page.getByRole("button", { name: "Logoyu Kaldır" }).click();
  await notice(page, "info", "Logo Kaldırıldı").waitFor();
  expect(await page.getByTestId("preview-logo").count()).toBe(0);
  await context.close();
});

it("a factory reset stores the plain defaults, with the default store name although a session has one", async () => {
  const { context, page } = await openApp(browser, {
    storage: signedIn({ pelvaro_store_settings: JSON.stringify({ storeName: "Eski", printerName: "X", multiWarehouseEnabled: true }) }),
    route: "/settings",
    fixtures: FIXTURES,
  });
  await page.getByRole("button", { name: "Sıfırla", exact: true }).click();
  await page.getByRole("alertdialog").getByText("Fabrika Ayarlarına Sıfırla").waitFor();
  await confirmYes(page, "Sıfırla");
  await notice(page, "info", "Sıfırlandı").getByText("Ayarlar varsayılan değerlere sıfırlandı.").waitFor();
  const saved = await storedSettings(page);
  expect(saved).toMatchObject({ storeName: "Pelvaro Mağazacılık & Tekstil", printerName: "", multiWarehouseEnabled: false });
  await context.close();
});

it("the system section checks for an update, installs it with progress and tells a failure", async () => {
  const found = { currentVersion: "1.0.4", latestVersion: "1.0.5", updateAvailable: true, downloadUrl: "", sha256: "", mandatory: false };
  const { context, page } = await openApp(browser, {
    storage: signedIn(),
    route: "/settings?tab=system",
    fixtures: { ...FIXTURES, check_app_update: { err: "Sürüm bilgisi okunamadı" }, download_and_install_update: { pending: true } },
  });
  await expect.poll(() => page.getByTestId("installed-version").textContent()).toBe("v1.0.4");
  // The layout's own check met the same failure and shows nothing.
  await expect.poll(async () => (await callsOf(page, "check_app_update")).length).toBe(1);
  const check = page.getByRole("button", { name: "Güncellemeleri Denetle" });
  await check.click();
  await notice(page, "error", "Güncelleme Denetimi Başarısız").getByText("Sürüm bilgisi okunamadı").waitFor();
  expect(await page.getByTestId("server-status").textContent()).toBe("Güncel");

  await setAnswer(page, "check_app_update", { ok: found });
  await check.click();
  await notice(page, "info", "Yeni Sürüm Bulundu").getByText("Pelvaro v1.0.5 kuruluma hazır.").waitFor();
  expect(await page.getByTestId("server-status").textContent()).toBe("Yeni Sürüm Hazır (v1.0.5)");
  await page.getByRole("button", { name: "v1.0.5 Güncelle" }).click();
  await page.getByRole("button", { name: "Yükleniyor..." }).waitFor();
  expect(await check.isDisabled()).toBe(true);
  expect(await page.getByTestId("settings-update-percent").textContent()).toBe("%0");
  await emitCoreEvent(page, "app-update-progress", { stage: "downloading", downloadedBytes: 40, totalBytes: 100, percent: 40 });
  await expect.poll(() => page.getByTestId("settings-update-percent").textContent()).toBe("%40");
  await context.close();

  const failing = await openApp(browser, {
    storage: signedIn(),
    route: "/settings?tab=system",
    fixtures: { ...FIXTURES, download_and_install_update: { err: "SHA-256 bütünlük doğrulaması başarısız oldu; kurulum iptal edildi." } },
  });
  // The layout's own check found nothing; the section's finds the update.
  await expect.poll(async () => (await callsOf(failing.page, "check_app_update")).length).toBe(1);
  await setAnswer(failing.page, "check_app_update", { ok: found });
  await failing.page.getByRole("button", { name: "Güncellemeleri Denetle" }).click();
  await failing.page.getByRole("button", { name: "v1.0.5 Güncelle" }).click();
  await notice(failing.page, "error", "Güncelleme Hatası").getByText("SHA-256 bütünlük doğrulaması başarısız oldu; kurulum iptal edildi.").waitFor();
  expect(await failing.page.getByRole("button", { name: "v1.0.5 Güncelle" }).isEnabled()).toBe(true);
  await failing.context.close();
});

const ACCOUNTS = [
  { id: "acc-retail-generic", account_type: "CUSTOMER", code: "CAR-PERAKENDE", name: "Perakende Müşteri", tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0, current_balance: 0, is_active: true, created_at: 1 },
  { id: "acc-1", account_type: "CUSTOMER", code: "CAR-001", name: "Ayşe Yılmaz", tax_office: null, tax_number: "11111111111", phone: "0532 111 22 33", email: null, address: null, credit_limit: 0, current_balance: 125050, is_active: true, created_at: 2 },
  { id: "acc-2", account_type: "SUPPLIER", code: "TED-001", name: "Kumaş A.Ş.", tax_office: null, tax_number: null, phone: null, email: null, address: null, credit_limit: 0, current_balance: -5000, is_active: false, created_at: 3 },
];

it("the accounts view opens from the link, archives with a tombstone, restores, and never offers the retail account", async () => {
  const { context, page } = await openApp(browser, {
    storage: signedIn(),
    route: "/settings?tab=catalog&type=accounts",
    fixtures: { ...FIXTURES, erp_list_products: { ok: [] }, erp_list_accounts: { ok: ACCOUNTS }, erp_delete_account: { ok: null }, erp_reactivate_account: { err: "Kayıt kilitli" } },
  });
  const row = (id: string) => page.locator(`[data-account-id="${id}"]`);
  await row("acc-1").waitFor();
  expect(await page.getByTestId("catalog-section").getAttribute("data-view")).toBe("accounts");
  expect(await row("acc-retail-generic").getByRole("button").count()).toBe(0);
  expect(await row("acc-1").textContent()).toContain("VKN: 11111111111");
  expect(await row("acc-1").textContent()).toContain("₺1.250,50");
  expect(await row("acc-2").getByTestId("account-status").textContent()).toBe("Arşivde");
  const listCalls = await callsOf(page, "erp_list_accounts");
  expect(listCalls[0]!.args).toEqual({ accountType: null, includeInactive: true });
  expect((await callsOf(page, "erp_list_products"))[0]!.args).toEqual({ includeInactive: true });

  await page.getByRole("searchbox").fill("0532 111");
  await expect.poll(() => page.locator("[data-account-id]").count()).toBe(1);
  await page.getByRole("searchbox").fill("");
  await page.getByRole("button", { name: "Tedarikçi", exact: true }).click();
  await expect.poll(() => page.locator("[data-account-id]").count()).toBe(1);
  await page.getByRole("button", { name: "Hepsi", exact: true }).click();

  await row("acc-1").getByRole("button", { name: "Arşivle" }).click();
  await confirmYes(page, "Arşive Kaldır");
  await notice(page, "success", "Cari Arşivlendi").getByText('"Ayşe Yılmaz" aktif listeden kaldırıldı.').waitFor();
  expect((await callsOf(page, "erp_delete_account"))[0]!.args).toEqual({ accountId: "acc-1" });
  const tomb = JSON.parse((await stored(page, "pelvaro_deleted_customer_tombstones"))!) as { id: string }[];
  expect(tomb.map((t) => t.id)).toEqual(["acc-1"]);
  await expect.poll(async () => (await callsOf(page, "erp_list_accounts")).length).toBe(2);

  await row("acc-2").getByRole("button", { name: "Geri Al" }).click();
  await notice(page, "error", "Geri Alma Hatası").getByText("Kayıt kilitli").waitFor();
  await context.close();
});
