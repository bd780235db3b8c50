// The finance page against the real core, through the test-only host.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it } from "vitest";
import { hash } from "./support/browser";
import { hostCall, openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";

interface CashAccount {
  id: string;
  name: string;
  balance: number;
  currency: string;
}

let host: PageHost;
let page: Page;
beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
  ({ page } = await openOnHost(browser, host, "/cheques"));
  page.on("dialog", (d) => void d.accept());
  await page.getByTestId("finance-page").waitFor();
});
afterAll(async () => {
  await host?.close();
});

const moneyAccounts = () => hostCall<CashAccount[]>(host, "erp_list_cash_bank_accounts");
const card = (name: string) => page.locator("[data-money-account]", { has: page.getByText(name, { exact: true }) });

it("the cheques route opens the finance page", () => {
  expect(hash(page)).toBe("#/finance");
});

it("a new money account keeps its negative opening balance and a foreign currency", async () => {
  await page.getByRole("button", { name: "Hesap Ekle" }).click();
  const dialog = page.getByTestId("money-account-dialog");
  await dialog.getByRole("button", { name: "Banka Hesabı" }).click();
  await dialog.locator("input[name=name]").fill("Döviz Hesabı");
  await dialog.locator("select[name=currency]").selectOption("USD");
  await dialog.locator("input[name=opening]").fill("-250");
  await dialog.getByRole("button", { name: "Hesabı Oluştur" }).click();
  await card("Döviz Hesabı").waitFor();
  const created = (await moneyAccounts()).find((a) => a.name === "Döviz Hesabı");
  expect(created).toMatchObject({ balance: -25000, currency: "USD" });
  await expect.poll(() => card("Döviz Hesabı").getByTestId("money-balance").textContent()).toBe("-₺250,00");
  const total = (await moneyAccounts()).reduce((s, a) => s + a.balance, 0);
  expect(total).toBe(-25000);
  await expect.poll(() => page.getByTestId("finance-total").textContent()).toBe("-₺250,00");
});

it("an expense lowers its paying account, and deleting it gives the amount back", async () => {
  const before = (await moneyAccounts()).find((a) => a.id === "cb-01")!.balance;
  await page.getByRole("button", { name: "Masraf / Gider Ekle" }).click();
  const dialog = page.getByTestId("expense-dialog");
  // The default till is offered, though the bank's code comes first.
  await expect.poll(() => dialog.locator("select[name=account]").inputValue()).toBe("cb-01");
  await dialog.locator("select[name=account]").selectOption("cb-01");
  await dialog.locator("input[name=amount]").fill("1500");
  await dialog.locator("input[name=receipt_no]").fill("FS-1");
  await dialog.getByRole("button", { name: "Masrafı Kaydet & Bakiyeyi Düş" }).click();
  await page.getByTestId("expenses-table").getByText("FS-1").waitFor();
  expect((await moneyAccounts()).find((a) => a.id === "cb-01")!.balance).toBe(before - 150000);
  await expect.poll(() => page.getByTestId("finance-expense-total").textContent()).toBe("₺1.500,00");

  // A search that misses changes the filtered total only.
  await page.getByPlaceholder("Masraf açıklaması, fiş no veya kategori ara...").fill("yok-böyle");
  await expect.poll(() => page.getByTestId("finance-filtered-total").textContent()).toBe("-₺0,00");
  expect(await page.getByTestId("finance-expense-total").textContent()).toBe("₺1.500,00");
  await page.getByPlaceholder("Masraf açıklaması, fiş no veya kategori ara...").fill("");

  await page.getByRole("button", { name: "Masraf Kaydını Sil ve Kasaya İade Et" }).click();
  await page.getByText("Henüz masraf kaydı bulunmuyor").waitFor();
  expect((await moneyAccounts()).find((a) => a.id === "cb-01")!.balance).toBe(before);
});

it("an amount that rounds to no kuruş, or cannot be read, is refused before the core", async () => {
  await page.getByRole("button", { name: "Masraf / Gider Ekle" }).press("Enter");
  const dialog = page.getByTestId("expense-dialog");
  for (const typed of ["0,004", "0.004", "on beş"]) {
    await dialog.locator("input[name=amount]").fill(typed);
    await dialog.getByRole("button", { name: "Masrafı Kaydet & Bakiyeyi Düş" }).click();
    await page.getByText("Lütfen geçerli bir masraf tutarı girin.").first().waitFor();
  }
  await dialog.getByRole("button", { name: "Vazgeç" }).click();
});
