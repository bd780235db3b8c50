// The notices and the confirmation dialog, driven from the test harness page.
import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";
import { newContext } from "./support/browser";
import { browser } from "./support/shared-browser";


type H = {
  __harness: {
    show(i: unknown): string;
    toast(k: string, t: string, m: string, a?: unknown): string;
    confirm(r: unknown): Promise<boolean>;
    answers: boolean[];
  };
};

async function harness(): Promise<Page> {
  const context = await newContext(browser);
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const page = await context.newPage();
  // The page's clock stands still; the tests move it.
  const t0 = new Date("2025-03-01T09:00:00Z").getTime();
  await page.clock.install({ time: t0 });
  await page.goto(`${inject("harnessUrl")}/`);
  await page.getByTestId("harness-ready").waitFor({ state: "attached" });
  await page.clock.pauseAt(t0 + 3_600_000);
  return page;
}

const notices = (page: Page) => page.locator("[data-notice-id]");
const progressWidth = (page: Page) =>
  page.locator(".notice-progress").first().evaluate((el) => parseFloat((el as HTMLElement).style.width));

describe("notices", () => {
  it("each kind lasts its own time, then slides out and goes 280 ms later", async () => {
    const page = await harness();
    const cases: [string, string, number][] = [
      ["success", "toast", 4500],
      ["error", "toast", 9000],
      ["warning", "toast", 6000],
      ["info", "toast", 5000],
      ["error", "show", 8000],
      ["success", "show", 4500],
    ];
    for (const [kind, how, ms] of cases) {
      await page.evaluate(
        ([k, h]) => {
          const w = window as unknown as H;
          if (h === "show") w.__harness.show({ type: k, title: "Başlık", message: "Mesaj" });
          else w.__harness.toast(k!, "Başlık", "Mesaj");
        },
        [kind, how],
      );
      await expect.poll(() => notices(page).count()).toBe(1);
      expect(await notices(page).getAttribute("data-notice-type"), `${kind} ${how}`).toBe(kind);
      await page.clock.fastForward(ms - 200);
      expect(await notices(page).getAttribute("data-leaving"), `${kind} ${how} before ${ms}`).toBe("false");
      await page.clock.fastForward(300);
      await expect.poll(() => notices(page).getAttribute("data-leaving")).toBe("true");
      await page.clock.fastForward(300);
      await expect.poll(() => notices(page).count()).toBe(0);
    }
    await page.context().close();
  });

  it("stacks oldest first, shows the amount and pauses while the pointer rests on it", async () => {
    const page = await harness();
    await page.evaluate(() => {
      const w = window as unknown as H;
      w.__harness.toast("success", "Satış Tamamlandı", "Fiş yazdırıldı", 123456);
      w.__harness.show({ type: "info", title: "Bilgi", message: "<b>kalın değil</b>", amount: "12 adet" });
    });
    await expect.poll(() => notices(page).count()).toBe(2);
    expect(await page.locator(".notice-title").allTextContents()).toEqual(["Satış Tamamlandı", "Bilgi"]);
    expect(await page.locator(".notice-amount").allTextContents()).toEqual(["1.234,56 ₺", "12 adet"]);
    expect(await page.locator(".notice-message").nth(1).textContent()).toBe("<b>kalın değil</b>");
    await notices(page).first().hover();
    await page.clock.fastForward(6000);
    expect(await notices(page).first().getAttribute("data-leaving")).toBe("false");
    const paused = await progressWidth(page);
    expect(paused).toBeGreaterThan(90);
    await page.mouse.move(5, 700);
    await page.clock.fastForward(4600);
    await expect.poll(() => notices(page).first().getAttribute("data-leaving")).toBe("true");
    await page.context().close();
  });

  it("a notice with duration 0 stays until closed; the close button removes it", async () => {
    const page = await harness();
    await page.evaluate(() => (window as unknown as H).__harness.show({ type: "warning", title: "Kalıcı", message: "m", duration: 0 }));
    await page.clock.fastForward(60_000);
    expect(await notices(page).count()).toBe(1);
    await page.getByTitle("Kapat").click();
    await page.clock.fastForward(300);
    await expect.poll(() => notices(page).count()).toBe(0);
    await page.context().close();
  });

  it("an error notice counts down in seconds, says Durduruldu on hover and copies title and message", async () => {
    const page = await harness();
    await page.evaluate(() => (window as unknown as H).__harness.toast("error", "Kayıt Hatası", "Doğrulama Hatası: ad boş"));
    const seconds = page.locator(".notice-seconds");
    await expect.poll(() => seconds.textContent()).toBe("9s");
    await page.clock.fastForward(2000);
    await expect.poll(() => seconds.textContent()).toBe("7s");
    await notices(page).hover();
    await expect.poll(() => seconds.textContent()).toBe("Durduruldu");
    await page.getByRole("button", { name: "Hatayı Kopyala" }).click();
    await page.getByRole("button", { name: "Hata Kopyalandı ✓" }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("[Kayıt Hatası]\nDoğrulama Hatası: ad boş");
    await page.clock.fastForward(2300);
    await page.getByRole("button", { name: "Hatayı Kopyala" }).waitFor();
    await page.context().close();
  });
});

describe("confirmation", () => {
  async function ask(page: Page, request: unknown) {
    await page.evaluate((r) => void (window as unknown as H).__harness.confirm(r), request);
    await page.getByRole("alertdialog").waitFor();
  }
  const answers = (page: Page) => page.evaluate(() => (window as unknown as H).__harness.answers);

  it("answers yes on the (focused) confirm button, no on cancel, close, Escape and a click outside", async () => {
    const page = await harness();
    const cases: [string, (p: Page) => Promise<void>, boolean][] = [
      ["the confirm button", (p) => p.locator('[data-confirm="yes"]').click(), true],
      ["Enter on the focused confirm button", (p) => p.keyboard.press("Enter"), true],
      ["the cancel button", (p) => p.getByRole("button", { name: "Vazgeç" }).click(), false],
      ["the close button", (p) => p.getByTitle("Kapat").click(), false],
      ["Escape", (p) => p.keyboard.press("Escape"), false],
      ["a click outside", (p) => p.mouse.click(10, 10), false],
    ];
    const expected: boolean[] = [];
    for (const [name, act, answer] of cases) {
      await ask(page, "Devam edilsin mi?");
      await page.clock.fastForward(60);
      await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("data-confirm")), { message: name }).toBe("yes");
      await act(page);
      expected.push(answer);
      await expect.poll(() => answers(page), { message: name }).toEqual(expected);
      await expect.poll(() => page.getByRole("alertdialog").count()).toBe(0);
    }
    await page.context().close();
  });

  it.each<[unknown, string, string, string, string]>([
    ["Düz metin\nikinci satır", "warning", "İşlem Onayı", "Onayla", "Vazgeç"],
    [{ message: "Silinsin mi?", type: "danger" }, "danger", "Silme Onayı", "Sil", "Vazgeç"],
    [{ message: "m", type: "info", title: "Başlık", confirmText: "Evet", cancelText: "Hayır" }, "info", "Başlık", "Evet", "Hayır"],
  ])("defaults for %j", async (request, type, title, yes, no) => {
    const page = await harness();
    await ask(page, request);
    const dialog = page.getByRole("alertdialog");
    expect(await dialog.getAttribute("data-confirm-type")).toBe(type);
    expect(await dialog.locator("#confirm-title").textContent()).toBe(title);
    expect(await dialog.locator('[data-confirm="yes"]').textContent()).toBe(yes);
    await dialog.getByRole("button", { name: no, exact: true }).waitFor();
    if (typeof request === "string") {
      expect(await dialog.locator(".confirm-message").innerText()).toBe("Düz metin\nikinci satır");
    }
    await page.context().close();
  });

  it("asks one question at a time, in order", async () => {
    const page = await harness();
    await ask(page, "Birinci");
    await page.evaluate(() => void (window as unknown as H).__harness.confirm("İkinci"));
    expect(await page.getByRole("alertdialog").count()).toBe(1);
    await page.locator('[data-confirm="yes"]').click();
    await expect.poll(() => page.locator(".confirm-message").textContent()).toBe("İkinci");
    await page.keyboard.press("Escape");
    await expect.poll(() => answers(page)).toEqual([true, false]);
    await page.context().close();
  });
});
