// The promotion cards editor beside an open customer display of the same
// browser: a save reaches the display on the promotions channel.
import type { BrowserContext, Page } from "playwright-core";
import { expect, inject, it, vi } from "vitest";
import { openApp, signedIn } from "./support/browser";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 90_000 });


const confirmYes = (page: Page, text: string) => page.getByRole("alertdialog").getByRole("button", { name: text, exact: true }).click();
const storedPromos = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("pelvaro_customer_promos") ?? "null"));

// The display hears no storage-change events, so only the channel can
// carry a save to it.
const deafToStorage = (context: BrowserContext) =>
  context.addInitScript(() => {
    if (!window.location.search.includes("window=customer")) return;
    window.addEventListener("storage", (e) => e.stopImmediatePropagation(), true);
  });

// Storage refuses writes of the cards, as a full disk quota does.
const storageFull = (context: BrowserContext) =>
  context.addInitScript(() => {
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k: string, v: string) {
      if (k === "pelvaro_customer_promos") throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      return real.call(this, k, v);
    };
  });

async function displayIn(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${inject("appUrl")}/?window=customer#/`);
  await page.getByTestId("promo-carousel").waitFor();
  return page;
}

it("a save switches the cards of an open customer display through the channel", async () => {
  const { context, page } = await openApp(browser, { storage: signedIn(), route: "/settings?tab=promos", before: deafToStorage });
  const display = await displayIn(context);
  expect(await display.getByTestId("promo-position").textContent()).toBe("1 / 5");

  const rows = page.getByTestId("promo-list").locator("[data-promo-row]");
  expect(await rows.count()).toBe(5);
  // The second card starts selected; the fixed card has no delete button.
  expect(await page.locator('[data-promo-row="promo-1"]').getAttribute("aria-selected")).toBe("true");
  expect(await page.locator('[data-promo-row="pelvaro-permanent"]').getByRole("button", { name: "Kartı Sil" }).count()).toBe(0);

  // Deleting the selected card selects the fixed card, whose editor is a note.
  await page.locator('[data-promo-row="promo-1"]').getByRole("button", { name: "Kartı Sil" }).click();
  await page.getByRole("alertdialog").getByText("Bu tanıtım kartını silmek istediğinize emin misiniz?").waitFor();
  await confirmYes(page, "Sil");
  await expect.poll(() => rows.count()).toBe(4);
  await page.getByTestId("fixed-card-note").waitFor();

  await page.getByRole("button", { name: "Yeni Kart Ekle" }).click();
  await page.locator('input[name="title"]').fill("Kış İndirimi");
  await page.locator('input[name="qrUrl"]').fill("   ");
  await page.getByRole("button", { name: "Zümrüt Yeşili" }).click();
  expect(await page.getByTestId("promo-preview-title").textContent()).toBe("Kış İndirimi");
  expect(await page.getByTestId("promo-preview").getByText("Özel Fırsat").count()).toBe(1);
  await page.locator('select[name="intervalSec"]').selectOption("20");
  expect(await storedPromos(page)).toBeNull();

  await page.getByRole("button", { name: "Kartları Kaydet & Ekrana Uygula" }).click();
  await page.getByTestId("promos-saved").waitFor();
  const saved = (await storedPromos(page)) as { id: string; title: string; color: string; qrUrl?: string }[];
  expect(saved.map((c) => c.id)).toEqual(["pelvaro-permanent", "promo-2", "promo-3", "promo-4", expect.stringMatching(/^promo-\d{13}$/)]);
  expect(saved[4]).toMatchObject({ title: "Kış İndirimi", color: "from-emerald-800 via-teal-950 to-zinc-950", badge: "FIRSAT", iconName: "Sparkles" });
  expect(saved[4]!.qrUrl).toBeUndefined();
  expect(await page.evaluate(() => localStorage.getItem("pelvaro_customer_promo_speed"))).toBe("20");

  await expect.poll(() => display.getByTestId("promo-position").textContent()).toBe("1 / 5");
  await expect.poll(() => display.getByTestId("promo-card").getAttribute("data-dwell")).toBe("20");
  await display.getByRole("button", { name: "5. Karta Geç" }).click();
  await expect.poll(() => display.getByTestId("promo-title").textContent()).toBe("Kış İndirimi");
  await context.close();
});

it("stored cards load normalised; the defaults come back only with a save", async () => {
  const stored = [
    { id: "pelvaro-permanent", title: "Değiştirilmiş", subtitle: "", badge: "", color: "", iconName: "Tag", rightNoteTitle: "", rightNoteSubtitle: "" },
    { id: "eski-sabit", isPermanent: true, title: "Sahte Sabit", subtitle: "", badge: "", color: "", iconName: "Tag", rightNoteTitle: "", rightNoteSubtitle: "" },
    { id: "promo-9", title: "Tekstil & Yaz Fırsatı", subtitle: "En iyi TEKSTİL ürünleri", badge: "", color: "from-zinc-800 via-zinc-900 to-black", iconName: "Tag", rightNoteTitle: "a", rightNoteSubtitle: "b" },
  ];
  const { context, page } = await openApp(browser, {
    storage: signedIn({ pelvaro_customer_promos: JSON.stringify(stored), pelvaro_customer_promo_speed: "3" }),
    route: "/settings?tab=promos",
  });
  const rows = page.getByTestId("promo-list").locator("[data-promo-row]");
  await expect.poll(() => rows.evaluateAll((els) => els.map((e) => e.getAttribute("data-promo-row")))).toEqual(["pelvaro-permanent", "promo-9"]);
  expect(await rows.nth(0).textContent()).toContain("Pelvaro Bulut ERP & Kasa Otomasyonu");
  expect(await rows.nth(1).textContent()).toContain("ROZET");
  expect(await page.locator('input[name="title"]').inputValue()).toBe("Sezon Yaz Fırsatı");
  expect(await page.locator('input[name="subtitle"]').inputValue()).toBe("En iyi mağaza ürünleri");
  expect(await page.locator('select[name="intervalSec"]').inputValue()).toBe("10");

  await page.getByRole("button", { name: "Varsayılan Kartlara Dön" }).click();
  await confirmYes(page, "Sıfırla");
  await expect.poll(() => rows.count()).toBe(5);
  expect(await page.locator('[data-promo-row="promo-1"]').getAttribute("aria-selected")).toBe("true");
  expect(JSON.parse((await page.evaluate(() => localStorage.getItem("pelvaro_customer_promos")))!).length).toBe(3);
  await page.getByRole("button", { name: "Ayarları Kaydet" }).click();
  await page.getByTestId("promos-saved").waitFor();
  expect(JSON.parse((await page.evaluate(() => localStorage.getItem("pelvaro_customer_promos")))!).length).toBe(5);
  await context.close();
});

it("a save that storage refuses shows the failure, claims no success and leaves the stored cards", async () => {
  const { context, page } = await openApp(browser, { storage: signedIn(), route: "/settings?tab=promos", before: storageFull });
  await page.getByRole("button", { name: "Yeni Kart Ekle" }).click();
  await page.locator('input[name="title"]').fill("Kış İndirimi");
  await page.getByRole("button", { name: "Kartları Kaydet & Ekrana Uygula" }).click();
  const error = page.locator('[data-notice-type="error"]');
  await error.getByText("Kartlar Kaydedilemedi").waitFor();
  expect(await error.locator(".notice-message").textContent()).toBe(
    "Bu cihazın tarayıcı depolama alanı dolu; kayıt yazılamadı. Müşteri ekranı önceki kartları göstermeye devam ediyor.",
  );
  expect(await page.getByTestId("promos-saved").count()).toBe(0);
  expect(await storedPromos(page)).toBeNull();
  expect(await page.evaluate(() => localStorage.getItem("pelvaro_customer_promo_speed"))).toBeNull();
  await context.close();
});
