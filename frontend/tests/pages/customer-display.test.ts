// The customer display beside the till: the three roads of the cart, the
// store name, the idle carousel and the receipt QR code.
import type { BrowserContext, Page } from "playwright-core";
import { describe, expect, inject, it, vi } from "vitest";
import { emitCoreEvent, type FakeAnswer } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { TILL_SHIRT, tillItem } from "./support/products";
import { runTimersAndRender } from "./support/seen";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 90_000 });


// As the till scans it: the name and the odd rate are what the display shows.
const SHIRT = tillItem(TILL_SHIRT, { product_name: "Basic Tişört", tax_rate: 1050 });
const FIXTURES: Record<string, FakeAnswer> = {
  erp_list_products: { ok: [] },
  load_draft_cart: { ok: null },
  save_draft_cart: { ok: null },
  clear_draft_cart: { ok: null },
  broadcast_cart_to_customer: { ok: true },
  lookup_barcode: { ok: SHIRT },
  calculate_cart: {
    ok: {
      gross_total: 29990,
      line_discounts_total: 0,
      global_discount: 0,
      total_discount: 0,
      net_total: 29990,
      tax_exclusive_total: 27140,
      tax_total: 2850,
      tax_groups: [{ tax_rate: 1050, tax_rate_percent: "%10.5", gross_amount: 29990, discount_amount: 0, net_amount: 29990, taxable_amount: 27140, tax_amount: 2850 }],
      lines: [],
    },
  },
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
      // The page's clock runs as usual; the pause below moves it on at once.
      before: (ctx) => ctx.clock.install(),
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
    // Every card shown from here on with its dwell, read together as the page
    // commits them: a card of 1 s is caught however loaded the machine is.
    await page.evaluate(() => {
      const w = window as unknown as { __shown: string[] };
      w.__shown = [];
      const note = () => {
        const c = document.querySelector('[data-testid="promo-card"]');
        const title = document.querySelector('[data-testid="promo-title"]');
        const seen = `${title?.textContent}|${c?.getAttribute("data-dwell")}`;
        if (w.__shown.at(-1) !== seen) w.__shown.push(seen);
      };
      note();
      new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    });
    const shown = () => page.evaluate(() => (window as unknown as { __shown: string[] }).__shown);
    // The permanent card has a QR code: 14 s; choosing moves at once.
    await page.getByRole("button", { name: "2. Karta Geç" }).click();
    await expect.poll(shown).toContain("Sezon Triko|1");
    // After a second (and the fade) it rotates back to the first card.
    await expect.poll(() => card.getAttribute("data-promo-id")).toBe("pelvaro-permanent");
    // The pointer on the card pauses the rotation; "Sonraki Kart", pressed
    // from the keyboard so that the pointer stays, moves on.
    await page.mouse.move(0, 0);
    await page.getByText("Duraklatıldı").waitFor({ state: "hidden" });
    await card.hover();
    await page.getByText("Duraklatıldı").waitFor();
    const before = await card.getAttribute("data-promo-id");
    await page.getByRole("button", { name: "Sonraki Kart" }).press("Enter");
    const next = before === "promo-a" ? "pelvaro-permanent" : "promo-a";
    await expect.poll(() => card.getAttribute("data-promo-id")).toBe(next);
    // Paused past its dwell of 1 s and its fade, the card stays.
    await runTimersAndRender(page, 1600);
    expect(await card.getAttribute("data-promo-id")).toBe(next);
    await page.getByText("Duraklatıldı").waitFor();
    await context.close();
  });

  it("the total is the same share of a 4K monitor as of a 1080p one, and no smaller on a small one", async () => {
    const { context } = await openApp(browser, { fixtures: FIXTURES, storage: signedIn() });
    const page = await displayIn(context);
    await emitCoreEvent(page, "customer_cart_update", snapshot());
    await page.getByTestId("display-net").waitFor();
    const share = async (width: number, height: number) => {
      await page.setViewportSize({ width, height });
      return page.getByTestId("display-net").evaluate((e) => {
        const r = e.getBoundingClientRect();
        return { height: r.height / window.innerHeight, right: r.right, width: window.innerWidth };
      });
    };
    const hd = await share(1920, 1080);
    const uhd = await share(3840, 2160);
    expect(uhd.height).toBeCloseTo(hd.height, 2);
    expect(uhd.right).toBeLessThanOrEqual(uhd.width);
    // A 1366×768 monitor keeps the 16 px layout it had.
    const small = await share(1366, 768);
    expect(small.height).toBeGreaterThan(hd.height);
    expect(small.right).toBeLessThanOrEqual(small.width);
    await context.close();
  });

  it("a hidden display holds its carousel until it is shown", async () => {
    const promos = [
      { id: "promo-a", title: "A", subtitle: "a", badge: "A", color: "from-zinc-800 via-zinc-900 to-black", iconName: "Tag", rightNoteTitle: "r", rightNoteSubtitle: "s" },
      { id: "promo-b", title: "B", subtitle: "b", badge: "B", color: "from-zinc-800 via-zinc-900 to-black", iconName: "Tag", rightNoteTitle: "r", rightNoteSubtitle: "s" },
    ];
    const { context, page } = await openApp(browser, {
      plainBrowser: true,
      search: "?window=customer",
      before: (ctx) => ctx.clock.install(),
    });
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
    // Hidden the moment a card of one second shows (the permanent first card
    // dwells longer): the page itself watches and hides, so no rotation comes
    // between; chosen again when a loaded machine let it pass.
    let held: string | null = null;
    for (let attempt = 0; attempt < 5 && held === null; ++attempt) {
      await page.getByRole("button", { name: "2. Karta Geç" }).click();
      held = await page.evaluate(
        () =>
          new Promise<string | null>((resolve) => {
            const hideOnShortCard = () => {
              const c = document.querySelector('[data-testid="promo-card"]');
              if (c?.getAttribute("data-dwell") !== "1") return false;
              Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
              document.dispatchEvent(new Event("visibilitychange"));
              resolve(c.getAttribute("data-promo-id"));
              return true;
            };
            if (hideOnShortCard()) return;
            const observer = new MutationObserver(() => {
              if (hideOnShortCard()) observer.disconnect();
            });
            observer.observe(document.body, { subtree: true, childList: true, attributes: true });
            window.setTimeout(() => {
              observer.disconnect();
              resolve(null);
            }, 5000);
          }),
      );
    }
    expect(held).not.toBeNull();
    // Well past two dwell times while hidden: the same card.
    await runTimersAndRender(page, 2500);
    expect(await card.getAttribute("data-promo-id")).toBe(held);
    await setHidden(false);
    await expect.poll(() => card.getAttribute("data-promo-id")).not.toBe(held);
    await context.close();
  });
});
