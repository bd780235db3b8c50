import type { Page } from "playwright-core";
import { beforeAll, expect, it } from "vitest";
import { openApp, signedIn } from "./support/browser";
import { browser } from "./support/shared-browser";

let page: Page;
beforeAll(async () => {
  ({ page } = await openApp(browser, { storage: signedIn(), route: "/guide" }));
  await page.getByRole("heading", { name: "Kullanım Rehberi" }).waitFor();
});

const listed = () => page.getByTestId("guide-list").locator("button").evaluateAll((els) => els.map((e) => e.getAttribute("data-section")));
const displayed = () => page.getByTestId("guide-section").getAttribute("data-section");
const search = (q: string) => page.getByPlaceholder("Rehberde ara").fill(q);

it("opens on the start section with every section listed and the steps numbered", async () => {
  expect(await listed()).toEqual([
    "start", "inventory", "accounts", "invoices", "finance", "reports", "pos", "second-screen", "settings", "shortcuts",
  ]);
  expect(await displayed()).toBe("start");
  const steps = await page.getByTestId("guide-section").locator("li").allInnerTexts();
  expect(steps[0]?.replace(/\s+/g, " ")).toBe(
    "1 İşletme bilgilerinizi girin: Ayarlar > İşletme & Fiş Tasarımı bölümünde dükkan adını, logoyu ve iletişim bilgilerini doldurun.",
  );
  expect(await page.getByTestId("guide-section").locator("img").getAttribute("alt")).toBe(
    "Sol menü ve Stok sayfasının göründüğü ana ekran",
  );
});

it.each<[string, string[], string]>([
  ["KDV", ["reports"], "reports"],
  ["İKİNCİ", ["second-screen", "settings", "shortcuts"], "second-screen"],
  ["ikinci", ["second-screen", "settings", "shortcuts"], "second-screen"],
  // Typed without the dots, the search still finds it.
  ["IKINCI", ["second-screen", "settings", "shortcuts"], "second-screen"],
  ["F12", ["pos", "shortcuts"], "pos"],
])("the query %s shows %j and displays %s", async (q, sections, shown) => {
  await search(q);
  await expect.poll(listed).toEqual(sections);
  expect(await displayed()).toBe(shown);
});

it("a query without a match shows the notice and an empty main column; clearing brings the chosen section back", async () => {
  await search("");
  await page.getByTestId("guide-list").getByRole("button", { name: "Klavye Kısayolları" }).click();
  expect(await displayed()).toBe("shortcuts");
  expect(await page.getByTestId("guide-section").locator("img").count()).toBe(0);
  await search("zzzz");
  await page.getByText("Sonuç bulunamadı.").waitFor();
  expect(await displayed()).toBe("");
  expect(await page.getByTestId("guide-section").innerText()).toBe("");
  await search("F12");
  await expect.poll(displayed).toBe("shortcuts");
  await search("");
  await expect.poll(displayed).toBe("shortcuts");
});
