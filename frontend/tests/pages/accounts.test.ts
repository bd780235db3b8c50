// The current-account page against the real core, through the test-only host.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import { printedPdf } from "./support/pdf";
import { hostCall, hostSql, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";

interface Account {
  id: string;
  code: string;
  name: string;
  current_balance: number;
  is_active: boolean;
}
interface CashAccount {
  id: string;
  balance: number;
}

let host: PageHost;
let page: Page;
beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
  // The shop's retail card, as the first till sale on account creates it.
  await hostCall(host, "erp_create_account", {
    payload: { id: "acc-retail-generic", account_type: "CUSTOMER", code: "CAR-PERAKENDE", name: "Perakende Müşteri", credit_limit: 0 },
  });
  ({ page } = await openOnHost(browser, host, "/accounts"));
  await page.getByTestId("accounts-page").waitFor();
});
afterAll(async () => {
  await host?.close();
});

const accounts = () => hostCall<Account[]>(host, "erp_list_accounts", { includeInactive: true });
const byCode = async (code: string) => (await accounts()).find((a) => a.code === code);
const cash = async () => Object.fromEntries((await hostCall<CashAccount[]>(host, "erp_list_cash_bank_accounts")).map((c) => [c.id, c.balance]));
const movements = () => hostSql<{ account_id: string; trans_type: string; amount: number }>(host, "SELECT account_id, trans_type, amount FROM cash_bank_transactions ORDER BY rowid");
const paymentCalls = () =>
  page.evaluate(() => (window as unknown as { __bridgeFake: { calls: { cmd: string }[] } }).__bridgeFake.calls.filter((c) => c.cmd === "erp_record_account_payment"));
const row = (code: string) => page.locator("tr", { has: page.getByText(code, { exact: true }) });

async function createCard(code: string, name: string, supplier = false) {
  // By keyboard: notices of earlier steps may cover the button.
  await page.getByRole("button", { name: "Yeni Cari Kart" }).press("Enter");
  const dialog = page.getByTestId("account-card-dialog");
  if (supplier) await dialog.locator("select[name=account_type]").selectOption("SUPPLIER");
  await dialog.locator("input[name=code]").fill(code);
  await dialog.locator("input[name=name]").fill(name);
  await dialog.locator("input[name=credit_limit_tl]").fill("99.999");
  await dialog.getByRole("button", { name: "Cari Kartı Kaydet" }).click();
  await row(code).waitFor();
}

async function pay(code: string, button: string, amount: string, switchTo?: string) {
  await row(code).getByRole("button", { name: button }).click();
  const dialog = page.getByTestId("payment-dialog");
  if (switchTo) await dialog.getByRole("button", { name: switchTo }).click();
  await dialog.locator("input[name=amount]").fill(amount);
  await dialog.locator("button[type=submit]").click();
  await dialog.waitFor({ state: "detached" });
}

it("a new card appears in the list with the core's balance and limit", async () => {
  await createCard("CAR-T-1", "Deniz Tekstil");
  const card = await byCode("CAR-T-1");
  // "99.999" as a Turkish user writes it: ninety-nine thousand nine hundred and ninety-nine lira.
  expect(card).toMatchObject({ name: "Deniz Tekstil", current_balance: 0, is_active: true, credit_limit: 9999900 });
  await expect.poll(() => row("CAR-T-1").getByTestId("account-balance").textContent()).toBe("₺0,00");
  await expect.poll(() => page.getByTestId("accounts-heading").textContent()).toBe("Aktif Cari Hesaplar (2 Kayıt)");
});

it("a collection lowers the balance and fills the till; a debit note moves no cash", async () => {
  const till0 = await cash();
  const moved0 = movements();
  await pay("CAR-T-1", "Tahsilat", "100");
  expect((await byCode("CAR-T-1"))?.current_balance).toBe(-10000);
  const till1 = await cash();
  expect(till1["cb-01"]).toBe((till0["cb-01"] ?? 0) + 10000);
  expect(movements()).toEqual([...moved0, { account_id: "cb-01", trans_type: "INCOME", amount: 10000 }]);
  await expect.poll(() => row("CAR-T-1").getByTestId("account-balance").textContent()).toBe("₺100,00 (Alacaklı)");

  await pay("CAR-T-1", "Tahsilat", "40", "Borç Yaz (Borçlandır)");
  expect((await byCode("CAR-T-1"))?.current_balance).toBe(-6000);
  expect(await cash()).toEqual(till1);
  expect(movements()).toHaveLength(moved0.length + 1);

  // The page refuses a zero amount, one that rounds to 0 kuruş and one it
  // cannot read, in words, and sends none of them.
  await row("CAR-T-1").getByRole("button", { name: "Tahsilat" }).click();
  const dialog = page.getByTestId("payment-dialog");
  const sentBefore = (await paymentCalls()).length;
  for (const amount of ["0", "0,004"]) {
    await dialog.locator("input[name=amount]").fill(amount);
    await dialog.locator("button[type=submit]").click();
    await page.getByText("Lütfen geçerli bir tutar giriniz.").first().waitFor();
  }
  await dialog.locator("input[name=amount]").fill("0.004");
  expect(await dialog.getByTestId("number-field-refusal").innerText()).toBe("Tutar okunamadı: örnek 1.234,56 veya 1234,56");
  await dialog.locator("button[type=submit]").click();
  await dialog.getByRole("button", { name: "Vazgeç" }).click();
  expect(await paymentCalls()).toHaveLength(sentBefore);
  expect((await byCode("CAR-T-1"))?.current_balance).toBe(-6000);
});

it("a supplier payment raises the supplier's balance and lowers the till", async () => {
  await createCard("CAR-T-2", "Ege Toptan", true);
  const till0 = await cash();
  await pay("CAR-T-2", "Ödeme Yap", "25,5".replace(",", "."));
  expect((await byCode("CAR-T-2"))?.current_balance).toBe(2550);
  expect((await cash())["cb-01"]).toBe((till0["cb-01"] ?? 0) - 2550);
});

it("the statement prints only its printable region", async () => {
  await row("CAR-T-1").getByRole("button", { name: "Ekstre" }).click();
  const table = page.getByTestId("statement-table");
  await table.waitFor();
  expect(await table.locator("tbody tr").count()).toBe(2);
  await expect.poll(() => page.getByTestId("statement-balance").textContent()).toBe("₺60,00 (Alacaklı)");
  const pdf = await printedPdf(page);
  expect(pdf.text).toContain("CARİ HESAP EKSTRESİ");
  expect(pdf.text).toContain("Deniz Tekstil");
  expect(pdf.text).toContain("TAHSİLAT");
  // The totals row under the lines.
  expect(await table.locator("tfoot tr").innerText()).toMatch(/^TOPLAMLAR:/);
  expect(pdf.text).toContain("TOPLAMLAR:");
  for (const absent of ["Cari Hesap Yönetimi", "Yeni Cari Kart", "Ekstreyi Yazdır", "Ege Toptan"]) expect(pdf.text).not.toContain(absent);
  expect(pdf.pages).toBe(1);
  expect(pdf.lightness[0]).toBeGreaterThan(0.9);
  // By keyboard: notices of earlier steps may cover the button.
  await page.getByTestId("statement-dialog").getByRole("button", { name: "Kapat" }).press("Enter");
  await page.getByTestId("statement-dialog").waitFor({ state: "hidden" });
}, 90_000);

it("a statement that cannot be read says so, and reads again on request", async () => {
  hostSql(host, "ALTER TABLE account_transactions RENAME TO account_transactions_away");
  const dialog = page.getByTestId("statement-dialog");
  try {
    await row("CAR-T-1").getByRole("button", { name: "Ekstre" }).click();
    const error = dialog.getByTestId("load-error");
    await error.waitFor();
    expect(await error.innerText()).toContain("Hesap hareketleri yüklenemedi:");
    expect(await error.getByTestId("load-error-text").textContent()).not.toBe("");
    // No movements are claimed: neither a table nor "no movements yet".
    expect(await dialog.getByTestId("statement-table").count()).toBe(0);
    expect(await dialog.getByText("Bu cari hesaba ait henüz bir işlem hareketi kaydedilmemiş.").count()).toBe(0);
  } finally {
    hostSql(host, "ALTER TABLE account_transactions_away RENAME TO account_transactions");
  }
  await dialog.getByRole("button", { name: "Tekrar Dene" }).click();
  await expect.poll(() => dialog.getByTestId("statement-table").locator("tbody tr").count()).toBe(2);
  await dialog.getByRole("button", { name: "Kapat" }).press("Enter");
  await dialog.waitFor({ state: "hidden" });
});

it("bulk deletion refuses cards that carry a balance; settled, it never sends the retail card, archives cards with movements and deletes the rest", async () => {
  await createCard("CAR-T-3", "Boş Kart");
  await page.getByRole("checkbox", { name: "Tümünü Seç" }).check();
  await page.getByRole("button", { name: "Seçilenleri Sil (3)" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Seçilenleri Sil (3)" }).click();
  await page.getByText("Bakiyesi bulunan cari hesap silinemez:", { exact: false }).first().waitFor();
  const refused = await accounts();
  expect(refused.filter((a) => !a.is_active)).toEqual([]);
  expect(refused.find((a) => a.code === "CAR-T-3")).toBeDefined();

  for (const a of refused) {
    if (a.current_balance === 0 || a.id === "acc-retail-generic") continue;
    await hostCall(host, "erp_record_account_payment", {
      payload: { account_id: a.id, payment_type: a.current_balance > 0 ? "COLLECTION" : "PAYMENT", amount: Math.abs(a.current_balance), affect_cash: false },
    });
  }
  await page.getByRole("button", { name: "Seçilenleri Sil (3)" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Seçilenleri Sil (3)" }).click();
  await page.getByText("3 adet cari hesap silindi / arşivlendi.").waitFor();
  const calls = await page.evaluate(() => (window as unknown as { __bridgeFake: { calls: { cmd: string; args: { accountIds?: string[] } }[] } }).__bridgeFake.calls);
  const sent = calls.filter((c) => c.cmd === "erp_bulk_delete_accounts").slice(-1).flatMap((c) => c.args.accountIds ?? []);
  expect(sent).toHaveLength(3);
  expect(sent).not.toContain("acc-retail-generic");
  const after = await accounts();
  expect(after.find((a) => a.id === "acc-retail-generic")?.is_active).toBe(true);
  expect(after.find((a) => a.code === "CAR-T-1")?.is_active).toBe(false);
  expect(after.find((a) => a.code === "CAR-T-3")).toBeUndefined();
  const tombstones = JSON.parse((await page.evaluate(() => localStorage.getItem("pelvaro_deleted_customer_tombstones"))) ?? "[]");
  expect(tombstones.map((t: { id: string }) => t.id).sort()).toEqual([...sent].sort());

  // The archived card comes back under the global scope and can be reactivated.
  await page.getByRole("button", { name: "Arşiv Dahil (Tümü)" }).click();
  await row("CAR-T-1").getByText("Arşivli (Pasif)").waitFor();
  await row("CAR-T-1").getByRole("button", { name: "Aktifleştir" }).click();
  await row("CAR-T-1").getByText("Aktif", { exact: true }).waitFor();
  expect((await byCode("CAR-T-1"))?.is_active).toBe(true);
}, 60_000);
