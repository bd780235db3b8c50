import type { BrowserContext, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { bridgeCalls, setAnswer } from "./support/bridge-fake";
import { hash, openApp, signedIn } from "./support/browser";
import { browser } from "./support/shared-browser";


async function historyLength(page: Page) {
  return page.evaluate(() => history.length);
}

describe("routes", () => {
  let routes: { context: BrowserContext; page: Page } | undefined;
  it.each<[string, string, string]>([
    ["/", "#/inventory", "Depo & Stok Yönetimi"],
    ["/inventory", "#/inventory", "Depo & Stok Yönetimi"],
    ["/accounts", "#/accounts", "Cari Hesap Yönetimi"],
    ["/invoices", "#/invoices", "Alış & Satış Faturaları"],
    ["/finance", "#/finance", "Kasa & Gider Yönetimi"],
    ["/cheques", "#/finance", "Kasa & Gider Yönetimi"],
    ["/reports", "#/reports", "Finansal Raporlar"],
    ["/pos", "#/pos", "Hızlı Satış (Kasa)"],
    ["/settings?tab=system", "#/settings?tab=system", "Sistem & Uygulama Güncelleme"],
    ["/guide", "#/guide", "Kullanım Rehberi"],
    ["/no-such-page", "#/inventory", "Depo & Stok Yönetimi"],
  ])("%s shows %s", async (route, expected, heading) => {
    if (!routes) routes = await openApp(browser, { storage: signedIn(), route: "/reports" });
    const { page } = routes;
    await page.getByRole("heading", { level: 1, name: "Finansal Raporlar" }).waitFor();
    await page.evaluate((r) => {
      location.hash = `#${r}`;
    }, route);
    await expect.poll(() => hash(page)).toBe(expected);
    await page.getByRole("heading", { level: 1, name: heading }).waitFor();
    await page.evaluate(() => {
      location.hash = "#/reports";
    });
  });

  it("a reload keeps the route and its query", async () => {
    const { page } = routes!;
    await page.evaluate(() => {
      location.hash = "#/settings?tab=system";
    });
    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Sistem & Uygulama Güncelleme" }).waitFor();
    expect(hash(page)).toBe("#/settings?tab=system");
    await routes!.context.close();
  });

  it("replaces a redirected route in the history, so back does not return to it", async () => {
    const { context, page } = await openApp(browser, { storage: signedIn(), route: "/accounts" });
    await page.getByRole("heading", { name: "Cari Hesap Yönetimi" }).waitFor();
    const before = await historyLength(page);
    await page.evaluate(() => {
      location.hash = "#/cheques";
    });
    await expect.poll(() => hash(page)).toBe("#/finance");
    expect(await historyLength(page)).toBe(before + 1);
    await page.goBack();
    await expect.poll(() => hash(page)).toBe("#/accounts");
    await context.close();
  });

  it("pads and scrolls the page area except on the till", async () => {
    const { context, page } = await openApp(browser, { storage: signedIn(), route: "/pos" });
    const area = page.getByTestId("page-area");
    await page.getByTestId("pos-page").waitFor();
    expect(await area.evaluate((el) => [getComputedStyle(el).paddingTop, getComputedStyle(el).overflowY])).toEqual(["0px", "hidden"]);
    await page.getByRole("link", { name: /Stok & Ürünler/ }).click();
    await expect.poll(() => area.evaluate((el) => [getComputedStyle(el).paddingTop, getComputedStyle(el).overflowY])).toEqual(["24px", "auto"]);
    await context.close();
  });

  it("shows the sign-in page without a session and the customer display for ?window=customer", async () => {
    const a = await openApp(browser, { route: "/inventory" });
    await a.page.getByTestId("signin-page").waitFor();
    await a.context.close();
    const b = await openApp(browser, { search: "?window=customer", route: "/" });
    await b.page.getByTestId("customer-display").waitFor();
    await b.context.close();
    const c = await openApp(browser, { label: "customer", storage: signedIn() });
    await c.page.getByTestId("customer-display").waitFor();
    expect(await c.page.getByTestId("sidebar").count()).toBe(0);
    await c.context.close();
  });
});

describe("global keys", () => {
  it("F5 opens the till from any route without reloading", async () => {
    const { context, page } = await openApp(browser, { storage: signedIn(), route: "/reports" });
    await page.getByRole("heading", { name: "Finansal Raporlar" }).waitFor();
    await page.evaluate(() => ((window as unknown as { __marker: number }).__marker = 1));
    await page.keyboard.press("F5");
    await expect.poll(() => hash(page)).toBe("#/pos");
    await page.keyboard.press("F5");
    await expect.poll(() => hash(page)).toBe("#/pos");
    expect(await page.evaluate(() => (window as unknown as { __marker?: number }).__marker)).toBe(1);
    await context.close();
  });

  it("F4 toggles the customer window except on the till; F11 toggles kiosk with the core's answer", async () => {
    const { context, page } = await openApp(browser, {
      storage: signedIn(),
      route: "/inventory",
      fixtures: { toggle_customer_display_window: { ok: null }, toggle_kiosk_mode: { ok: true } },
    });
    await page.getByTestId("sidebar").waitFor();
    await page.keyboard.press("F4");
    await page.keyboard.press("F11");
    await expect.poll(() => page.getByTestId("kiosk").textContent()).toContain("Kilidi Aç");
    await setAnswer(page, "toggle_kiosk_mode", { ok: false });
    await page.getByTestId("kiosk").click();
    await expect.poll(() => page.getByTestId("kiosk").textContent()).toContain("Kilitle");
    await page.keyboard.press("F5");
    await expect.poll(() => hash(page)).toBe("#/pos");
    // On the till its own key handles F4: one toggle, not a second from the layout.
    await page.getByTestId("pos-page").waitFor();
    await page.keyboard.press("F4");
    // F11 after it: its toggle comes after whatever F4 set off.
    await page.keyboard.press("F11");
    const toggles = async () =>
      (await bridgeCalls(page)).map((c) => c.cmd).filter((c) => c.startsWith("toggle_"));
    await expect.poll(async () => (await toggles()).slice(3).includes("toggle_kiosk_mode")).toBe(true);
    expect(await toggles()).toEqual([
      "toggle_customer_display_window",
      "toggle_kiosk_mode",
      "toggle_kiosk_mode",
      "toggle_customer_display_window",
      "toggle_kiosk_mode",
    ]);
    await context.close();
  });

  it("the kiosk button starts from the window's state and names what it will do", async () => {
    const { context, page } = await openApp(browser, {
      storage: signedIn(),
      route: "/inventory",
      fixtures: { "plugin:window|is_fullscreen": { ok: true }, toggle_kiosk_mode: { ok: false } },
    });
    await expect.poll(() => page.getByTestId("kiosk").textContent()).toContain("Kilidi Aç");
    await page.keyboard.press("F11");
    await expect.poll(() => page.getByTestId("kiosk").textContent()).toContain("Kilitle");
    expect((await bridgeCalls(page)).filter((c) => c.cmd === "toggle_kiosk_mode")).toHaveLength(1);
    await context.close();
  });

  it("falls back when the commands fail: the kiosk state flips and the customer window opens in the browser", async () => {
    const { context, page } = await openApp(browser, {
      storage: signedIn(),
      route: "/inventory",
      fixtures: { toggle_customer_display_window: { err: "Pencere bulunamadı" }, toggle_kiosk_mode: { err: "x" } },
    });
    await page.getByTestId("sidebar").waitFor();
    const popup = context.waitForEvent("page");
    await page.keyboard.press("F4");
    const opened = await popup;
    expect(new URL(opened.url()).search).toBe("?window=customer");
    await opened.getByTestId("customer-display").waitFor();
    await page.keyboard.press("F11");
    await expect.poll(() => page.getByTestId("kiosk").textContent()).toContain("Kilidi Aç");
    await context.close();
  });

  it("outside the desktop program calls nothing and switches locally", async () => {
    const { context, page } = await openApp(browser, { plainBrowser: true, storage: signedIn(), route: "/inventory" });
    await page.getByTestId("sidebar").waitFor();
    await page.getByTestId("kiosk").click();
    await expect.poll(() => page.getByTestId("kiosk").textContent()).toContain("Kilidi Aç");
    await page.getByTestId("online-switch").click();
    await expect.poll(() => page.getByTestId("online-switch").textContent()).toBe("Offline");
    await context.close();
  });
});

describe("header", () => {
  it("the online switch takes the core's answer, or the requested state when the command fails", async () => {
    const { context, page } = await openApp(browser, {
      storage: signedIn(),
      fixtures: { set_sync_online_status: { ok: true } },
    });
    const sw = page.getByTestId("online-switch");
    await expect.poll(() => sw.textContent()).toBe("Online");
    await sw.click();
    // A configured sync endpoint keeps the core online.
    await expect.poll(async () => (await bridgeCalls(page)).filter((c) => c.cmd === "set_sync_online_status")).toHaveLength(1);
    expect(await sw.textContent()).toBe("Online");
    await setAnswer(page, "set_sync_online_status", { err: "Senkronizasyon çalışmıyor" });
    await sw.click();
    await expect.poll(() => sw.textContent()).toBe("Offline");
    const args = (await bridgeCalls(page)).filter((c) => c.cmd === "set_sync_online_status").map((c) => c.args);
    expect(args).toEqual([{ online: false }, { online: false }]);
    await context.close();
  });

  it("the online switch starts from the sync worker's state", async () => {
    const { context, page } = await openApp(browser, {
      storage: signedIn(),
      fixtures: { get_sync_online_status: { ok: false }, set_sync_online_status: { ok: true } },
    });
    const sw = page.getByTestId("online-switch");
    await expect.poll(() => sw.textContent()).toBe("Offline");
    await sw.click();
    await expect.poll(() => sw.textContent()).toBe("Online");
    expect((await bridgeCalls(page)).filter((c) => c.cmd === "set_sync_online_status").map((c) => c.args)).toEqual([
      { online: true },
    ]);
    await context.close();
  });

  it("shows the store name as text, and a clock", async () => {
    const hostile = '<img src=x onerror="window.__owned=1">Mağaza';
    const { context, page } = await openApp(browser, {
      storage: signedIn({ pelvaro_store_settings: JSON.stringify({ storeName: hostile }) }),
    });
    await expect.poll(() => page.getByTestId("store-name").textContent()).toBe(hostile);
    expect(await page.evaluate(() => (window as unknown as { __owned?: number }).__owned)).toBeUndefined();
    await expect.poll(() => page.getByTestId("clock").textContent()).toMatch(/^\d\d:\d\d:\d\d$/);
    await context.close();
  });

  it("the help button opens the guide; the sidebar collapses to icons", async () => {
    const { context, page } = await openApp(browser, { storage: signedIn() });
    await page.getByTitle("Kullanım Rehberi").click();
    await expect.poll(() => hash(page)).toBe("#/guide");
    await page.getByTitle("Menüyü Daralt").click();
    await expect.poll(() => page.getByTestId("sidebar").evaluate((el) => el.getBoundingClientRect().width)).toBe(72);
    expect(await page.locator('[data-tour="nav-pos"]').getAttribute("title")).toBe("Hızlı Satış (Kasa) [F5]");
    await page.getByTitle("Menüyü Genişlet").click();
    await expect.poll(() => page.getByTestId("sidebar").evaluate((el) => el.getBoundingClientRect().width)).toBe(256);
    await context.close();
  });
});

describe("sign-out", () => {
  it("signs out at once, removes the session keys and keeps settings and tour markers", async () => {
    const { context, page } = await openApp(browser, {
      storage: signedIn({
        pelvaro_firebase_config: JSON.stringify({ uid: "uid-test-1" }),
        pelvaro_cloud_sync_state: "{}",
        pelvaro_active_store_name: "Moda Butik Kadıköy",
        pelvaro_store_settings: JSON.stringify({ storeName: "Kalsın" }),
      }),
    });
    await page.getByTestId("sign-out").click();
    await page.getByTestId("signin-page").waitFor();
    const stored = await page.evaluate(() => ({ ...localStorage }));
    expect(stored).toEqual({
      "pelvaro_onboarding_done_uid-test-1": "1",
      pelvaro_store_settings: JSON.stringify({ storeName: "Kalsın" }),
    });
    await context.close();
  });
});

describe("notices", () => {
  it("stack below the header, covering none of its buttons", async () => {
    const { context, page } = await openApp(browser, { storage: signedIn(), route: "/accounts", fixtures: { erp_list_accounts: { ok: [] } } });
    await page.getByRole("button", { name: "Yeni Cari Kart" }).click();
    // Three notices: a card without a name is refused each time.
    for (let i = 0; i < 3; i++) await page.getByTestId("account-card-dialog").getByRole("button", { name: "Cari Kartı Kaydet" }).click();
    await expect.poll(() => page.locator("[data-notice-id]").count()).toBe(3);
    const header = await page.locator("header").boundingBox();
    const buttons = await page.locator("header button").evaluateAll((els) => els.map((e) => e.getBoundingClientRect().toJSON() as DOMRect));
    expect(buttons.length).toBeGreaterThan(3);
    for (const notice of await page.locator("[data-notice-id]").evaluateAll((els) => els.map((e) => e.getBoundingClientRect().toJSON() as DOMRect))) {
      expect(notice.top).toBeGreaterThanOrEqual(header!.y + header!.height);
      for (const b of buttons) expect(notice.bottom <= b.top || notice.top >= b.bottom || notice.right <= b.left || notice.left >= b.right).toBe(true);
    }
    await context.close();
  });
});
