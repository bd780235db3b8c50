// The customer display beside the till: the three roads of the cart, the
// store name, the idle carousel and the receipt QR code.
import type { BrowserContext, Page } from "playwright-core";
import { describe, expect, inject, it, vi } from "vitest";
import { emitCoreEvent, type FakeAnswer } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 90_000 });


const SHIRT = {
  variant_id: "prod-1",
  template_id: "prod-1",
  model_code: "URN-1001",
  product_name: "Basic Tişört",
  brand: null,
  season: "Genel",
  sku: "URN-1001",
  barcode: "8690000000011",
  attribute_values: "{}",
  tax_rate: 1050,
  cost_price: 0,
  sale_price: 29990,
  stock_quantity: 5,
};
const FIXTURES: Record<string, FakeAnswer> = {
  erp_list_products: { ok: [] },
  load_draft_cart: { ok: null },
  save_draft_cart: { ok: null },
  clear_draft_cart: { ok: null },
  broadcast_cart_to_customer: { ok: true },
  lookup_barcode: { ok: SHIRT },
  calculate_cart: { err: "yok" },
};

const snapshot = (over: Record<string, unknown> = {}) => ({
  is_cart_empty: false,
  items: [
    { line_id: "L-1", sku: "TS-1", product_name: "Keten Gömlek", quantity: 2, unit_price_kurus: 45000, line_total_kurus: 90000, tax_rate: 1000, variant_details: null },
  ],
  totals: { gross_total_kurus: 90000, discount_total_kurus: 150, vat_total_kurus: 8168, net_total_kurus: 89850 },
  last_scanned_item: null,
  store_name: "Tekstil Merkezi Ankara",
  cashier_name: "Kasa #K01",
  timestamp: 1,
  ...over,
});

async function displayIn(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${inject("appUrl")}/?window=customer#/`);
  await page.getByTestId("customer-display").waitFor();
  return page;
}

describe("customer display", () => {
  it("follows the till in the same browser: cleaned name, cart, receipt QR, idle carousel", async () => {
    const settings = JSON.stringify({ storeName: "Moda Tekstil Mağazası" });
    const { context, page: till } = await openApp(browser, { storage: signedIn({ pelvaro_store_settings: settings }), route: "/pos", fixtures: FIXTURES });
    await till.getByTestId("barcode-input").waitFor();
    const display = await displayIn(context);
    expect(await display.getByTestId("display-store").textContent()).toBe("MODA");
    await display.getByTestId("display-idle").waitFor();
    await display.getByTestId("promo-carousel").waitFor();
    expect(await display.getByTestId("display-clock").textContent()).toMatch(/^\d\d:\d\d:\d\d$/);

    await till.getByTestId("barcode-input").fill("8690000000011");
    await till.getByTestId("barcode-input").press("Enter");
    await display.getByTestId("display-cart").waitFor();
    expect(await display.getByTestId("display-heading").textContent()).toBe("Alışveriş Sepeti (1 Kalem)");
    expect(await display.getByTestId("display-last-name").textContent()).toBe("Basic Tişört");
    expect(await display.getByTestId("display-row").textContent()).toContain("%10.5 KDV");
    expect(await display.getByTestId("display-row").getAttribute("data-current")).toBe("true");
    expect(await display.getByTestId("display-net").textContent()).toBe("299,90 ₺");
    const qr = display.getByAltText("Canlı Fiş Karekodu");
    await qr.waitFor();
    expect(await qr.getAttribute("data-qr-text")).toBe("https://pelvaro.com/sepet?tutar=299.90&adet=1");
    expect(await display.getByTestId("display-discount").count()).toBe(0);

    await till.keyboard.press("F12");
    await display.getByTestId("display-idle").waitFor();
    await context.close();
  });

  it("takes a snapshot from the channel, from storage and from the core's event", async () => {
    const { context, page } = await openApp(browser, { label: "customer", fixtures: {} });
    await page.getByTestId("display-idle").waitFor();
    const other = await context.newPage();
    await other.goto(`${inject("appUrl")}/?window=customer#/`);

    // The channel alone (nothing written to storage).
    await other.evaluate((s) => {
      const c = new BroadcastChannel("pelvaro_customer_cart");
      c.postMessage(s);
      c.close();
    }, snapshot());
    await page.getByTestId("display-cart").waitFor();
    expect(await page.getByTestId("display-store").textContent()).toBe("ANKARA");
    expect(await page.getByTestId("display-discount").textContent()).toBe("İskonto / İndirim-1,50 ₺");
    expect(await page.getByTestId("display-row").textContent()).toContain("TS-1");
    expect(await page.getByTestId("display-pieces").textContent()).toBe("2");

    // Storage alone: another page writes the key.
    await other.evaluate((s) => localStorage.setItem("pelvaro_customer_cart", JSON.stringify(s)), snapshot({ is_cart_empty: true }));
    await page.getByTestId("display-idle").waitFor();

    // The core's event, with a last-scanned line: highlighted for a moment.
    const line = snapshot().items[0];
    await page.evaluate(() => {
      const w = window as unknown as { __highlighted: boolean };
      w.__highlighted = false;
      new MutationObserver(() => {
        if (document.querySelector('[data-highlight="true"]')) w.__highlighted = true;
      }).observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    await emitCoreEvent(page, "customer_cart_update", snapshot({ last_scanned_item: line, store_name: "Tekstil" }));
    await page.getByTestId("display-cart").waitFor();
    expect(await page.getByTestId("display-store").textContent()).toBe("PELVARO");
    await expect.poll(() => page.evaluate(() => (window as unknown as { __highlighted: boolean }).__highlighted)).toBe(true);
    await expect.poll(() => page.getByTestId("display-last").getAttribute("data-highlight")).toBe("false");
    await context.close();
  });

  it("the carousel: stored cards, the settings' channel, rotation and pause", async () => {
    const stored = JSON.stringify([{ id: "pelvaro-permanent", title: "eski" }]);
    const { context, page } = await openApp(browser, {
      plainBrowser: true,
      search: "?window=customer",
      storage: { pelvaro_customer_promos: stored, pelvaro_customer_promo_speed: "3", pelvaro_customer_cart: "not json" },
    });
    const card = page.getByTestId("promo-card");
    await card.waitFor();
    expect(await card.getAttribute("data-promo-id")).toBe("pelvaro-permanent");
    expect(await page.getByRole("button", { name: "Sonraki Kart" }).count()).toBe(0);
    expect(await page.getByTestId("promo-position").textContent()).toBe("1 / 1");

    const promos = [
      { id: "promo-a", title: "Tekstil & Triko", subtitle: "tekstil", badge: "A", color: "from-zinc-800 via-zinc-900 to-black", iconName: "Tag", rightNoteTitle: "r", rightNoteSubtitle: "s" },
    ];
    await page.evaluate((p) => {
      const c = new BroadcastChannel("pelvaro_promos_sync");
      c.postMessage({ promos: p, intervalSec: 1 });
      c.close();
    }, promos);
    await expect.poll(() => page.getByTestId("promo-position").textContent()).toBe("1 / 2");
    expect(await card.getAttribute("data-dwell")).toBe("14");
    // The card shown and its dwell, read together: with a dwell of 1 s two
    // separate reads could straddle a rotation on a busy machine.
    const shown = () =>
      page.evaluate(() => {
        const c = document.querySelector('[data-testid="promo-card"]');
        const title = document.querySelector('[data-testid="promo-title"]');
        return `${title?.textContent}|${c?.getAttribute("data-dwell")}`;
      });
    // The permanent card has a QR code: 14 s; choosing moves at once.
    await page.getByRole("button", { name: "2. Karta Geç" }).click();
    await expect.poll(shown, { timeout: 10_000, interval: 20 }).toBe("Sezon Triko|1");
    // After a second (and the fade) it rotates back to the first card.
    await expect.poll(() => card.getAttribute("data-promo-id"), { timeout: 10_000 }).toBe("pelvaro-permanent");
    // "Sonraki Kart" moves on and the pointer on the card pauses the rotation;
    // the short card may rotate on before the pointer arrives: then again.
    let paused = "";
    for (let attempt = 0; attempt < 5 && paused !== "promo-a"; ++attempt) {
      await page.mouse.move(0, 0);
      await page.getByText("Duraklatıldı").waitFor({ state: "hidden" });
      if ((await card.getAttribute("data-promo-id")) !== "promo-a") {
        await page.getByRole("button", { name: "Sonraki Kart" }).click();
        await expect.poll(() => card.getAttribute("data-promo-id"), { timeout: 10_000, interval: 20 }).toBe("promo-a");
      }
      await card.hover();
      await page.getByText("Duraklatıldı").waitFor();
      paused = (await card.getAttribute("data-promo-id")) ?? "";
    }
    expect(paused).toBe("promo-a");
    // Paused past its dwell of 1 s and its fade, the card stays.
    await page.waitForTimeout(1600);
    expect(await card.getAttribute("data-promo-id")).toBe("promo-a");
    await context.close();
  });

  it("a hidden display holds its carousel until it is shown", async () => {
    const promos = [
      { id: "promo-a", title: "A", subtitle: "a", badge: "A", color: "from-zinc-800 via-zinc-900 to-black", iconName: "Tag", rightNoteTitle: "r", rightNoteSubtitle: "s" },
      { id: "promo-b", title: "B", subtitle: "b", badge: "B", color: "from-zinc-800 via-zinc-900 to-black", iconName: "Tag", rightNoteTitle: "r", rightNoteSubtitle: "s" },
    ];
    const { context, page } = await openApp(browser, { plainBrowser: true, search: "?window=customer" });
    const card = page.getByTestId("promo-card");
    await card.waitFor();
    await page.evaluate((p) => {
      const c = new BroadcastChannel("pelvaro_promos_sync");
      c.postMessage({ promos: p, intervalSec: 1 });
      c.close();
    }, promos);
    await expect.poll(() => page.getByTestId("promo-position").textContent()).toBe("1 / 3");
    const setHidden = (hidden: boolean) =>
      page.evaluate((h) => {
        Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
    // A card of one second (the permanent first card dwells longer).
    await page.getByRole("button", { name: "2. Karta Geç" }).click();
    await expect.poll(() => card.getAttribute("data-dwell")).toBe("1");
    const first = await card.getAttribute("data-promo-id");
    await setHidden(true);
    const held = await card.getAttribute("data-promo-id");
    // Well past two dwell times while hidden: the same card.
    await page.waitForTimeout(2500);
    expect(await card.getAttribute("data-promo-id")).toBe(held);
    expect(first).not.toBeNull();
    await setHidden(false);
    await expect.poll(() => card.getAttribute("data-promo-id"), { timeout: 5000 }).not.toBe(held);
    await context.close();
  });
});
