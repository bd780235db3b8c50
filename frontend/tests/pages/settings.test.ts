import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchBrowser, openApp, signedIn } from "./support/browser";

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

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
    route: "/settings",
  });
  await page.locator('input[name="storeName"]').fill("Yeni Ad");
  await page.getByRole("button", { name: "Kaydet" }).click();
  await page.getByText("Ayarlar Başarıyla Kaydedildi!").waitFor();
  await expect.poll(() => storeName(page)).toBe("Yeni Ad");
  const saved = JSON.parse((await stored(page, "pelvaro_store_settings"))!);
  expect(saved).toMatchObject({ storeName: "Yeni Ad", printerName: "Kendi Yazıcım", multiWarehouseEnabled: false, paperWidth: "80mm" });
  expect(await stored(page, "pelvaro_active_store_name")).toBe("Yeni Ad");
  await context.close();
});

it("a save with storage full shows the failure notice and keeps the old settings", async () => {
  const before = JSON.stringify({ storeName: "Eski Ad" });
  const { context, page } = await openApp(browser, {
    storage: signedIn({ pelvaro_store_settings: before }),
    route: "/settings",
    before: storageFull,
  });
  await page.evaluate(() => ((window as unknown as { __full: boolean }).__full = true));
  await page.locator('input[name="storeName"]').fill("Yeni Ad");
  await page.getByRole("button", { name: "Kaydet" }).click();
  const error = page.locator('[data-notice-type="error"]');
  await error.getByText("Ayarlar Kaydedilemedi").waitFor();
  expect(await error.locator(".notice-message").textContent()).toBe(
    "Bu cihazın tarayıcı depolama alanı dolu; kayıt yazılamadı. Önceki ayarlar geçerliliğini koruyor.",
  );
  expect(await page.getByText("Ayarlar Başarıyla Kaydedildi!").count()).toBe(0);
  expect(await stored(page, "pelvaro_store_settings")).toBe(before);
  expect(await storeName(page)).toBe("Eski Ad");
  expect(await page.locator('input[name="storeName"]').inputValue()).toBe("Eski Ad");
  await context.close();
});
