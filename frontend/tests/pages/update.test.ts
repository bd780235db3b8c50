import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { bridgeCalls, emitCoreEvent, type FakeAnswer, setAnswer } from "./support/bridge-fake";
import { openApp, signedIn } from "./support/browser";
import { browser } from "./support/shared-browser";


function update(extra: Record<string, unknown> = {}): FakeAnswer {
  return {
    ok: {
      currentVersion: "1.0.4",
      latestVersion: "1.0.5",
      updateAvailable: true,
      downloadUrl: "https://indir.ornek/x.exe",
      sha256: "a".repeat(64),
      sizeBytes: 1000,
      publishedAt: null,
      releaseNotes: "Yenilikler:\n- Hızlı satış\n- <b>etiket</b>",
      mandatory: false,
      ...extra,
    },
  };
}

async function open(fixtures: Record<string, FakeAnswer>): Promise<Page> {
  const { page } = await openApp(browser, { storage: signedIn(), fixtures });
  return page;
}

const notice = (page: Page) => page.getByTestId("update-notice");
// The notice's hidden mark while it shows nothing: this mount's check answered.
const checked = (page: Page) => page.locator('[data-testid="update-check"][data-checked="yes"]');
const barWidth = (page: Page) => page.locator(".update-bar").evaluate((el) => (el as HTMLElement).style.width);

describe("update notice", () => {
  it("offers an optional update with its notes; Daha Sonra defers it until the layout mounts again", async () => {
    const page = await open({ check_app_update: update() });
    await notice(page).getByText("Yeni Güncelleme Mevcut: v1.0.5").waitFor();
    await notice(page).getByText("Mevcut Sürüm: v1.0.4").waitFor();
    expect(await notice(page).locator(".update-notes").innerText()).toBe("Yenilikler:\n- Hızlı satış\n- <b>etiket</b>");
    // Beside the start's tenant binding, the header's online and kiosk states
    // and the landing page's own lists, the notice asks for the version and the check only.
    const header = ["bind_local_db_tenant", "get_local_db_tenant", "get_sync_online_status", "plugin:window|is_fullscreen"];
    const updateCalls = (await bridgeCalls(page))
      .map((c) => c.cmd)
      .filter((c) => !header.includes(c) && !c.startsWith("erp_"));
    expect(updateCalls).toEqual(["ping", "check_app_update"]);
    await notice(page).getByRole("button", { name: "Daha Sonra" }).click();
    await notice(page).waitFor({ state: "detached" });
    const mount = await checked(page).getAttribute("data-mount");
    // Moving between pages keeps the layout: once the next page shows, the
    // notice is the same mount, deferred, and was not checked again.
    await page.getByRole("link", { name: /Cari Hesaplar/ }).click();
    await page.getByTestId("accounts-page").waitFor();
    expect(await checked(page).getAttribute("data-mount")).toBe(mount);
    expect(await notice(page).count()).toBe(0);
    expect((await bridgeCalls(page)).filter((c) => c.cmd === "check_app_update")).toHaveLength(1);
    await page.reload();
    await notice(page).waitFor();
    await page.context().close();
  });

  it("a mandatory update has no Daha Sonra; progress events move the bar through the stages", async () => {
    const page = await open({ check_app_update: update({ mandatory: true, releaseNotes: null }), download_and_install_update: { pending: true } });
    await notice(page).waitFor();
    expect(await notice(page).getByRole("button", { name: "Daha Sonra" }).count()).toBe(0);
    expect(await notice(page).locator(".update-notes").count()).toBe(0);
    await notice(page).getByRole("button", { name: "Şimdi Güncelle" }).click();
    const button = notice(page).getByRole("button", { name: "Güncelleniyor..." });
    expect(await button.isDisabled()).toBe(true);
    expect(await notice(page).locator(".update-stage").textContent()).toBe("İndiriliyor...");
    expect(await notice(page).locator(".update-percent").textContent()).toBe("%0");
    expect(await barWidth(page)).toBe("5%");
    const steps: [Record<string, unknown>, string, string][] = [
      [{ stage: "downloading", downloadedBytes: 420, totalBytes: 1000, percent: 42 }, "İndiriliyor...", "42%"],
      [{ stage: "verifying", downloadedBytes: 1000, totalBytes: 1000, percent: 99 }, "Doğrulanıyor...", "99%"],
      [{ stage: "installing", downloadedBytes: 1000, totalBytes: 1000, percent: 100 }, "Kuruluyor ve yeniden başlatılıyor...", "100%"],
    ];
    // Waited on by its percent, which every step changes: the first step's
    // stage is the one shown before it, so a wait on the stage would pass
    // before the event is drawn.
    for (const [payload, stage, width] of steps) {
      await emitCoreEvent(page, "app-update-progress", payload);
      await expect.poll(() => notice(page).locator(".update-percent").textContent()).toBe(`%${payload.percent}`);
      expect(await notice(page).locator(".update-stage").textContent()).toBe(stage);
      expect(await barWidth(page)).toBe(width);
    }
    await page.context().close();
  });

  it("a failed installation shows the core's text and offers the buttons again, keeping the last progress", async () => {
    const page = await open({
      check_app_update: update(),
      download_and_install_update: { err: "SHA-256 bütünlük doğrulaması başarısız oldu; kurulum iptal edildi.", delayMs: 300 },
    });
    await notice(page).getByRole("button", { name: "Şimdi Güncelle" }).click();
    await emitCoreEvent(page, "app-update-progress", { stage: "verifying", downloadedBytes: 9, totalBytes: 9, percent: 99 });
    await notice(page).locator(".update-failure").getByText("SHA-256 bütünlük doğrulaması başarısız oldu; kurulum iptal edildi.").waitFor();
    await notice(page).getByRole("button", { name: "Daha Sonra" }).waitFor();
    await setAnswer(page, "download_and_install_update", { pending: true });
    await notice(page).getByRole("button", { name: "Şimdi Güncelle" }).click();
    expect(await notice(page).locator(".update-failure").count()).toBe(0);
    expect(await notice(page).locator(".update-stage").textContent()).toBe("Doğrulanıyor...");
    expect(await notice(page).locator(".update-percent").textContent()).toBe("%99");
    await page.context().close();
  });

  it.each<[string, Record<string, FakeAnswer>]>([
    ["no update", {}],
    ["a failed check", { check_app_update: { err: "Güncelleme sunucusuna ulaşılamadı: zaman aşımı" } }],
  ])("stays hidden for %s", async (_n, fixtures) => {
    const page = await open(fixtures);
    await expect.poll(async () => (await bridgeCalls(page)).map((c) => c.cmd)).toContain("check_app_update");
    await checked(page).waitFor({ state: "attached" });
    expect(await notice(page).count()).toBe(0);
    expect(await page.locator("[data-notice-id]").count()).toBe(0);
    await page.context().close();
  });

  it("outside the desktop program never opens", async () => {
    const { page } = await openApp(browser, { plainBrowser: true, storage: signedIn() });
    await page.getByTestId("sidebar").waitFor();
    await checked(page).waitFor({ state: "attached" });
    expect(await notice(page).count()).toBe(0);
    await page.context().close();
  });
});
