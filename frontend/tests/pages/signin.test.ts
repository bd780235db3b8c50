// Device sign-in with the in-memory cloud: the pending document, the web
// side's approval, the tenant binding, and the approvals that must bind
// nothing.
import type { BrowserContext, Page } from "playwright-core";
import { describe, expect, inject, it, vi } from "vitest";
import { bridgeCalls, installBridgeFake } from "./support/bridge-fake";
import { newContext, seedStorage } from "./support/browser";
import { openSealedToken } from "../../src/cloud/deviceLink";
import { CloudFake, type Data } from "./support/cloud-fake";
import { watchElement } from "./support/seen";
import { browser } from "./support/shared-browser";

// Two contexts (the till and the web sign-in page) on a loaded machine.
vi.setConfig({ testTimeout: 90_000 });


const WEB_UID = "uid-web-7";
const HASH = "AB".repeat(32);

interface Desk {
  context: BrowserContext;
  page: Page;
  fake: CloudFake;
}

async function openSignIn(fixtures: Record<string, unknown> = {}, storage?: Record<string, string>): Promise<Desk> {
  const fake = new CloudFake();
  const context = await newContext(browser);
  if (storage) await seedStorage(context, storage);
  await installBridgeFake(context, {
    fixtures: { open_in_browser: { ok: null }, focus_main_window: { ok: null }, ...fixtures } as never,
  });
  await fake.install(context);
  const page = await context.newPage();
  await page.goto(`${inject("appUrl")}/#/`);
  await page.getByText("Kasaya Giriş Yapın").waitFor();
  return { context, page, fake };
}

// Presses the button and answers the address the desktop opened.
async function startAttempt(page: Page): Promise<string> {
  const before = (await bridgeCalls(page)).filter((c) => c.cmd === "open_in_browser").length;
  await page.getByTestId("signin-button").click();
  await expect
    .poll(async () => (await bridgeCalls(page)).filter((c) => c.cmd === "open_in_browser").length)
    .toBe(before + 1);
  const opened = (await bridgeCalls(page)).filter((c) => c.cmd === "open_in_browser").pop()!;
  return String(opened.args.url);
}

const binds = async (page: Page) =>
  (await bridgeCalls(page)).filter((c) => c.cmd === "bind_local_db_tenant").map((c) => c.args.uid);

const storedSession = (page: Page) => page.evaluate(() => localStorage.getItem("pelvaro_auth_session"));

describe("device sign-in", () => {
  it("writes a pending document; the web side's approval with the right proof binds the tenant and opens the till", async () => {
    const { context, page, fake } = await openSignIn();
    const url = await startAttempt(page);
    await page.getByText("Tarayıcıda onay bekleniyor...").waitFor();
    await page.getByRole("button", { name: "Tarayıcıyı Yeniden Aç" }).waitFor();

    const docs = fake.list(["device_sessions"]);
    expect(docs).toHaveLength(1);
    const { id, data } = docs[0]!;
    expect(id).toMatch(/^pv_[0-9a-f]{32}$/);
    expect(data).toMatchObject({ sessionId: id, status: "pending", appVersion: "1.0.0" });
    expect(data.clientSecret).toMatch(/^[0-9a-f]{32}$/);
    expect(Number(data.expiresAt) - Date.parse(String(data.createdAt))).toBe(600_000);
    expect(data.ttl).toEqual({ __timestamp: data.expiresAt });
    // The proof secret travels only in the address's fragment.
    const parsed = new URL(url);
    const proofSecret = new URLSearchParams(parsed.hash.slice(1)).get("c")!;
    expect(proofSecret).toMatch(/^[0-9a-f]{32}$/);
    expect(parsed.search).toBe(`?session=${id}&expires=${data.expiresAt}`);
    expect(JSON.stringify(data)).not.toContain(proofSecret);

    await fake.approveAsWeb(url, WEB_UID, {
      fields: { storeName: "Moda Butik", email: "sahip@moda.com.tr", terminalKeyHash: HASH, authMethod: "email" },
    });
    await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor();
    expect((await binds(page))[0]).toBe(WEB_UID);
    expect(fake.read(["device_sessions", id])).toMatchObject({ status: "consumed", uid: WEB_UID });
    expect(fake.authUid).toBe(WEB_UID);
    expect(JSON.parse((await storedSession(page))!)).toMatchObject({
      uid: WEB_UID,
      storeName: "Moda Butik",
      email: "sahip@moda.com.tr",
      loginMethod: "email",
      terminalKeyHash: HASH.toLowerCase(),
    });
    // Every read of the account's space ran as the account.
    const accountOps = fake.opsAs(`artifacts/pelvaro-pos/users/${WEB_UID}`);
    expect(accountOps.length).toBeGreaterThan(0);
    expect(accountOps.every((o) => o.as === WEB_UID)).toBe(true);
    await context.close();
  });

  it("ignores the approval of an older attempt and takes the current one", async () => {
    const { context, page, fake } = await openSignIn();
    const first = await startAttempt(page);
    const second = await startAttempt(page);
    // The older approval first, then the current one: by the time the
    // current one has signed in, the older one was delivered and passed over,
    // with no error shown at any moment.
    const errorShown = await watchElement(page, '[data-testid="signin-error"]');
    await fake.approveAsWeb(first, "uid-old");
    await fake.approveAsWeb(second, WEB_UID);
    await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor();
    expect([...new Set(await binds(page))]).toEqual([WEB_UID]);
    expect(await errorShown()).toBe(false);
    await context.close();
  });

  // Each refusal shows its text, binds nothing, stores no session and leaves
  // the device signed out of the cloud.
  it.each<[string, (d: Desk, url: string) => Promise<void>, string]>([
    [
      "a wrong proof",
      async ({ fake }, url) => {
        await fake.approveAsWeb(url, WEB_UID, { proof: "wrong" });
      },
      "Kriptografik cihaz kanıtı eşleşmedi! Güvenlik nedeniyle oturum reddedildi.",
    ],
    [
      "a missing proof",
      async ({ fake }, url) => {
        await fake.approveAsWeb(url, WEB_UID, { proof: "none", admin: true });
      },
      "Cihaz doğrulama imzası eksik veya eşleşmedi! Güvenlik nedeniyle oturum reddedildi.",
    ],
    [
      "an expired link",
      async ({ page, fake }, url) => {
        await page.clock.setFixedTime(Date.now() + 11 * 60_000);
        await fake.approveAsWeb(url, WEB_UID);
      },
      "Bağlantının 10 dakikalık süresi dolmuş. Lütfen yeniden giriş yapın.",
    ],
    [
      "a replayed document that was consumed already",
      async ({ fake }, url) => {
        fake.pauseDelivery();
        const { sessionId, approval } = await fake.approveAsWeb(url, WEB_UID);
        fake.adminWrite(["device_sessions", sessionId], { status: "consumed", consumedAt: new Date().toISOString() });
        // A stale copy of the approval reaches the desktop after another consumed it.
        await fake.deliverSnapshot(["device_sessions", sessionId], { ...fake.read(["device_sessions", sessionId]), ...approval, consumedAt: undefined } as Data);
      },
      "Bu giriş onayı daha önce kullanılmış. Güvenlik nedeniyle oturum reddedildi.",
    ],
    [
      "a replayed document carrying its consumption",
      async ({ fake }, url) => {
        await fake.approveAsWeb(url, WEB_UID, { admin: true, fields: { consumedAt: "2025-01-01T00:00:00.000Z" } });
      },
      "Bu giriş onayı daha önce kullanılmış. Güvenlik nedeniyle oturum reddedildi.",
    ],
  ])("refuses %s", async (_what, approve, text) => {
    const desk = await openSignIn();
    const url = await startAttempt(desk.page);
    await approve(desk, url);
    await expect.poll(() => desk.page.getByTestId("signin-error").textContent()).toBe(text);
    await desk.page.getByRole("button", { name: "Giriş Yap" }).waitFor();
    expect(await binds(desk.page)).toEqual([]);
    expect(await storedSession(desk.page)).toBeNull();
    expect(desk.fake.authUid).toBeNull();
    await desk.context.close();
  });

  it("the rules refuse an approval carrying the plain terminal key; a clean one signs in and sign-out drops the digest", async () => {
    // The tour stays closed, so the sidebar's sign-out button is free.
    const { context, page, fake } = await openSignIn({}, { [`pelvaro_onboarding_done_${WEB_UID}`]: "1" });
    const url = await startAttempt(page);
    const id = fake.list(["device_sessions"])[0]!.id;
    await expect(
      fake.approveAsWeb(url, WEB_UID, { fields: { terminalKey: "kasa-anahtari-1", terminalKeyHash: HASH } }),
    ).rejects.toMatchObject({ code: "permission-denied" });
    expect(fake.read(["device_sessions", id])).toMatchObject({ status: "pending" });
    expect(fake.read(["device_sessions", id])).not.toHaveProperty("terminalKey");
    // The refused write left the attempt as it was: nothing reached the page.
    expect(await binds(page)).toEqual([]);
    expect(await storedSession(page)).toBeNull();
    expect(fake.authUid).toBeNull();

    await fake.approveAsWeb(url, WEB_UID, { fields: { terminalKeyHash: HASH } });
    await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor();
    expect(JSON.parse((await storedSession(page))!)).toMatchObject({ uid: WEB_UID, terminalKeyHash: HASH.toLowerCase() });
    await page.getByTestId("sign-out").click();
    await page.getByTestId("signin-page").waitFor();
    const stored = JSON.stringify(await page.evaluate(() => ({ ...localStorage })));
    expect(stored.toLowerCase()).not.toContain(HASH.toLowerCase());
    expect(fake.authUid).toBeNull();
    await context.close();
  });

  it("a refused document write goes on for the web page to create; other failures show their texts", async () => {
    const { context, page, fake } = await openSignIn();
    fake.failNext("create", "device_sessions/");
    await startAttempt(page);
    await page.getByText("Tarayıcıda onay bekleniyor...").waitFor();
    expect(fake.list(["device_sessions"])).toEqual([]);

    fake.failNext("any", "device_sessions/", { code: "unavailable", message: "Bağlantı kurulamadı." });
    await page.getByTestId("signin-button").click();
    await expect.poll(() => page.getByTestId("signin-error").textContent()).toBe("Bağlantı kurulamadı.");
    await page.getByRole("button", { name: "Giriş Yap" }).waitFor();
    await context.close();
  });
});

describe("a build without a cloud project", () => {
  it("says at once, in the shop owner's words, that no sign-in can succeed, and offers no button to press", async () => {
    const context = await newContext(browser);
    await installBridgeFake(context);
    const page = await context.newPage();
    await page.goto(`${inject("appUrl")}/#/`);
    const notice = page.getByTestId("signin-no-cloud");
    await notice.waitFor();
    const text = (await notice.textContent()) ?? "";
    expect(text).toContain("bulut hesabı bağlantısı ayarlanmamış");
    expect(text).toContain("giriş yapılamıyor ve kasa açılamıyor");
    // Nothing for developers: no program names, addresses or English.
    for (const word of ["pelvaro-cli", "API", "127.0.0.1", "README", "Cloud project"]) expect(text).not.toContain(word);
    expect(await page.getByTestId("signin-button").isDisabled()).toBe(true);
    expect((await bridgeCalls(page)).filter((c) => c.cmd === "open_in_browser")).toEqual([]);
    await context.close();
  });
});

describe("the web sign-in page", () => {
  // The address the desktop opened, pointed at the built web sign-in page.
  const onWebPage = (authUrl: string) => {
    const u = new URL(authUrl);
    return `${inject("webSignInUrl")}/index.html${u.search}${u.hash}`;
  };

  it("signs the owner in and approves the attempt: pending → authorized → consumed, and only the device that made it consumes it", async () => {
    const { context, page, fake } = await openSignIn();
    const authUrl = await startAttempt(page);
    const id = fake.list(["device_sessions"])[0]!.id;
    expect(fake.read(["device_sessions", id])).toMatchObject({ status: "pending" });

    const web = await newContext(browser);
    await fake.installWeb(web, { uid: WEB_UID, email: "sahip@moda.com.tr", displayName: "Ayşe Sahip" });
    fake.seed(["artifacts", "pelvaro-pos", "users", WEB_UID, "profile", "user_doc"], { storeName: "Moda Butik" });
    const webPage = await web.newPage();
    // The desktop does not see the approval yet: the document is looked at
    // as it stands between the two sides.
    fake.pauseDelivery();
    await webPage.goto(onWebPage(authUrl));
    await webPage.getByTestId("web-google").click();
    await webPage.getByText("Kasa girişi onaylandı.", { exact: false }).waitFor();
    const approved = fake.read(["device_sessions", id])!;
    expect(approved).toMatchObject({ status: "authorized", uid: WEB_UID, authMethod: "google", storeName: "Moda Butik" });
    expect(approved.clientProof).toMatch(/^[0-9a-f]{64}$/);
    expect(typeof approved.sealedToken).toBe("string");
    expect(JSON.stringify(approved)).not.toContain(new URLSearchParams(new URL(authUrl).hash.slice(1)).get("c")!);

    // Another device, signed out or signed in as someone else, cannot
    // consume it, and without the attempt's proof secret cannot open the
    // sealed token.
    for (const other of [null, "uid-someone-else"]) {
      expect(() =>
        fake.apply(other, "set", ["device_sessions", id], { status: "consumed", consumedAt: new Date().toISOString() }),
      ).toThrow();
    }
    expect(await openSealedToken(String(approved.sealedToken), "0".repeat(32), id, WEB_UID)).toBeNull();
    expect(fake.read(["device_sessions", id])).toMatchObject({ status: "authorized" });

    // The device that made the attempt takes it.
    await fake.resumeDelivery();
    await page.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor();
    expect(fake.read(["device_sessions", id])).toMatchObject({ status: "consumed", uid: WEB_UID });
    expect(fake.authUid).toBe(WEB_UID);
    expect((await binds(page))[0]).toBe(WEB_UID);
    expect(JSON.parse((await storedSession(page))!)).toMatchObject({ uid: WEB_UID, storeName: "Moda Butik", loginMethod: "google" });

    // The same address again is refused on the web page.
    const again = await web.newPage();
    await again.goto(onWebPage(authUrl));
    await again.getByTestId("web-google").click();
    await expect.poll(() => again.getByTestId("web-error").textContent()).toContain("daha önce kullanılmış");
    await web.close();
    await context.close();
  });

  it("refuses an address that is not a sign-in link", async () => {
    const web = await newContext(browser);
    await new CloudFake().installWeb(web, { uid: WEB_UID });
    const webPage = await web.newPage();
    await webPage.goto(`${inject("webSignInUrl")}/index.html?session=pv_1&expires=1#c=zz`);
    await expect.poll(() => webPage.getByTestId("web-error").textContent()).toContain("giriş bağlantısı geçersiz");
    expect(await webPage.getByTestId("web-google").isDisabled()).toBe(true);
    await web.close();
  });
});
