import type { Page } from "playwright-core";
import { expect, it } from "vitest";
import { bridgeCalls } from "./support/bridge-fake";
import { hash, openApp, SESSION } from "./support/browser";
import { browser } from "./support/shared-browser";


const firstUse = (uid = SESSION.uid) => ({ pelvaro_auth_session: JSON.stringify({ ...SESSION, uid }) });
const marker = (page: Page, uid = SESSION.uid) =>
  page.evaluate((k) => localStorage.getItem(k), `pelvaro_onboarding_done_${uid}`);

const STEPS: [string, string, string][] = [
  ["#/inventory", "nav-inventory", "Stok & Ürünler"],
  ["#/inventory", "inventory-new", "İlk ürününüzü ekleyin"],
  ["#/accounts", "accounts-new", "Cari Hesaplar"],
  ["#/invoices", "invoices-purchase", "Alış & Satış Faturaları"],
  ["#/finance", "finance-expense", "Kasa & Giderler"],
  ["#/reports", "reports-print", "Finansal Raporlar"],
  ["#/pos", "nav-pos", "Hızlı Satış (Kasa)"],
  ["#/settings", "nav-settings", "Ayarlar"],
  ["#/inventory", "help-button", "Yardıma ihtiyacınız olursa"],
];

async function ringAround(page: Page, target: string) {
  const t = await page.locator(`[data-tour="${target}"]`).first().boundingBox();
  const r = await page.getByTestId("tour-ring").boundingBox();
  return t && r ? [r.x - t.x, r.y - t.y, r.width - t.width, r.height - t.height].map(Math.round) : null;
}

it("walks a new account through the nine steps and marks it done for that account only", async () => {
  const { context, page } = await openApp(browser, { storage: firstUse(), route: "/reports" });
  const welcome = page.getByTestId("tour-welcome");
  await welcome.getByText("Pelvaro'ya hoş geldiniz").waitFor();
  await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("Öğrenmeye başla");
  await page.getByRole("button", { name: "Öğrenmeye başla" }).click();
  const card = page.getByTestId("tour-card");
  for (const [i, [route, target, title]] of STEPS.entries()) {
    await card.getByText(`Adım ${i + 1} / 9`).waitFor();
    expect(await card.locator("h3").textContent()).toBe(title);
    expect(hash(page)).toBe(route);
    await expect.poll(() => ringAround(page, target)).toEqual([-6, -6, 12, 12]);
    expect(await card.getByRole("button", { name: "Geri" }).count()).toBe(i === 0 ? 0 : 1);
    if (i === 0) {
      // A sidebar item sits near the left edge: the card goes to its right, top-aligned.
      const t = (await page.locator('[data-tour="nav-inventory"]').boundingBox())!;
      const c = (await card.boundingBox())!;
      expect([Math.round(c.x - (t.x + t.width)), Math.round(c.y - t.y)]).toEqual([14, 0]);
    }
    // Keys that pages react to are swallowed while the tour runs.
    if (i === 2) {
      await page.keyboard.press("F5");
      expect(hash(page)).toBe(route);
    }
    const next = card.getByRole("button", { name: i === 8 ? "Bitir" : "İleri", exact: true });
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe(i === 8 ? "Bitir" : "İleri");
    if (i === 4) {
      await card.getByRole("button", { name: "Geri" }).click();
      await card.getByText("Adım 4 / 9").waitFor();
      await card.getByRole("button", { name: "İleri" }).click();
      await card.getByText("Adım 5 / 9").waitFor();
    }
    await next.click();
  }
  await page.getByTestId("tour").waitFor({ state: "detached" });
  expect(await marker(page)).toBe("1");
  expect(await marker(page, "someone-else")).toBeNull();
  // A reload does not bring it back.
  await page.reload();
  await page.getByTestId("sidebar").waitFor();
  // The tour has looked at the account's first use and stays closed.
  await page.getByTestId("tour-closed").waitFor({ state: "attached" });
  expect(await page.getByTestId("tour-welcome").count()).toBe(0);
  await context.close();
});

it.each([
  ["Şimdilik geç", "tour-welcome"],
  ["Turu bitir", "tour-card"],
])("closing with %s marks the account done", async (button, where) => {
  const { context, page } = await openApp(browser, { storage: firstUse("u-close") });
  if (where === "tour-card") await page.getByRole("button", { name: "Öğrenmeye başla" }).click();
  await page.getByTestId(where).getByRole("button", { name: button }).click();
  await page.getByTestId(where).waitFor({ state: "detached" });
  expect(await marker(page, "u-close")).toBe("1");
  await context.close();
});

it("the guide restarts the tour at step 1, expanding the sidebar; a missing target is skipped after 2 s", async () => {
  const { context, page } = await openApp(browser, {
    storage: { ...firstUse(), [`pelvaro_onboarding_done_${SESSION.uid}`]: "1" },
    route: "/guide",
  });
  await page.getByTitle("Menüyü Daralt").click();
  await page.getByRole("button", { name: "Turu yeniden başlat" }).click();
  const card = page.getByTestId("tour-card");
  await card.getByText("Adım 1 / 9").waitFor();
  expect(await page.getByTestId("sidebar").getAttribute("data-collapsed")).toBe("false");
  await card.getByRole("button", { name: "İleri" }).click();
  await card.getByText("Adım 2 / 9").waitFor();
  // Take the page's marked button away: the step is skipped forward.
  await page.evaluate(() => {
    const style = document.createElement("style");
    style.textContent = '[data-tour="accounts-new"]{display:none!important}';
    document.head.appendChild(style);
    document.querySelector('[data-tour="accounts-new"]')?.removeAttribute("data-tour");
    new MutationObserver(() => document.querySelector('[data-tour="accounts-new"]')?.removeAttribute("data-tour")).observe(
      document.body,
      { subtree: true, childList: true, attributes: true },
    );
  });
  const started = Date.now();
  await card.getByRole("button", { name: "İleri" }).click();
  await page.getByTestId("tour-dim").waitFor();
  await card.getByText("Adım 4 / 9").waitFor({ timeout: 5000 });
  expect(Date.now() - started).toBeGreaterThanOrEqual(1900);
  // Going back skips it backwards too.
  await card.getByRole("button", { name: "Geri" }).click();
  await card.getByText("Adım 2 / 9").waitFor({ timeout: 5000 });
  expect(await bridgeCalls(page)).not.toContainEqual(expect.objectContaining({ cmd: "toggle_kiosk_mode" }));
  await context.close();
});

it("an unreadable marker counts as done", async () => {
  const { context, page } = await openApp(browser, {
    storage: firstUse("u-locked"),
    before: (ctx) =>
      ctx.addInitScript(() => {
        const real = Storage.prototype.getItem;
        Storage.prototype.getItem = function (k: string) {
          if (k.startsWith("pelvaro_onboarding_done_")) throw new DOMException("denied", "SecurityError");
          return real.call(this, k);
        };
      }),
  });
  await page.getByTestId("sidebar").waitFor();
  // The tour has looked at the account's first use and stays closed.
  await page.getByTestId("tour-closed").waitFor({ state: "attached" });
  expect(await page.getByTestId("tour-welcome").count()).toBe(0);
  await context.close();
});
