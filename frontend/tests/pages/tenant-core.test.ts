// The start of a signed-in device against the real core (the test-only
// host): a binding that fails for a passing reason (a read-only file, a
// write lock another program holds) keeps the session and opens the shop
// after "Tekrar Dene"; a file of another account is emptied only when the
// user says so, and takes that shop's seller identity with it, in the core
// and in the browser.
import { type ChildProcess, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import type { Page } from "playwright-core";
import { afterAll, expect, inject, it, vi } from "vitest";
import { newContext, SESSION, seedStorage, signedIn } from "./support/browser";
import { hostCall, hostSql, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 120_000 });

const dirs: string[] = [];
const hosts: PageHost[] = [];
afterAll(async () => {
  await Promise.all(hosts.map((h) => h.close()));
  for (const d of dirs) rmSync(d, { recursive: true, force: true });
});

async function host(options: Parameters<typeof startPageHost>[1] = {}): Promise<PageHost> {
  const h = await startPageHost(inject("distDir"), options);
  hosts.push(h);
  return h;
}

const ownerOf = (h: PageHost) => hostSql<{ key: string; value: string }>(h, "SELECT key, value FROM _system_meta WHERE key IN ('owner_uid', 'owner_name') ORDER BY key");
const storedSession = (page: Page) => page.evaluate(() => localStorage.getItem("pelvaro_auth_session"));

async function openSignedIn(h: PageHost, storage: Record<string, string> = signedIn()) {
  const context = await newContext(browser);
  await seedStorage(context, storage);
  await installHostAdapter(context, h);
  const page = await context.newPage();
  await page.goto(`${h.url}/#/`);
  return { context, page };
}

// The passing failure shown with its reason and the session kept; once the
// cause is gone, "Tekrar Dene" opens the shop bound to the account.
async function failsThenOpensAfterRetry(page: Page, h: PageHost, reason: RegExp, clear: () => Promise<void>) {
  const error = page.getByTestId("tenant-error");
  await error.waitFor({ timeout: 30_000 });
  expect(await error.textContent()).toMatch(reason);
  expect(await page.getByTestId("signin-page").count()).toBe(0);
  expect(JSON.parse((await storedSession(page)) ?? "null")).toMatchObject({ uid: SESSION.uid });
  expect(ownerOf(h)).toEqual([]);
  await clear();
  await page.getByTestId("tenant-retry").click();
  await page.getByTestId("sidebar").waitFor({ timeout: 30_000 });
  expect(ownerOf(h)).toEqual([
    { key: "owner_name", value: `${SESSION.storeName} (${SESSION.email})` },
    { key: "owner_uid", value: SESSION.uid },
  ]);
  expect(JSON.parse((await storedSession(page)) ?? "null")).toMatchObject({ uid: SESSION.uid });
}

it("a start while another program holds the write lock for 10 s keeps the session and opens the shop after Tekrar Dene", async () => {
  const h = await host();
  // Another program: sqlite3 holding the write lock, for 10 s at least and
  // until the page has shown its failure (a loaded machine may take a while
  // to open the page). It waits for the lock while the host writes, and
  // stops if it cannot take it.
  const holder: ChildProcess = spawn("sqlite3", [h.dbPath], { stdio: ["pipe", "pipe", "inherit"] });
  // The line comes from a program of its own, so it is not held in
  // sqlite3's output buffer.
  holder.stdin!.write(".timeout 20000\n.bail on\nBEGIN IMMEDIATE;\n.shell echo kilitli\n");
  await new Promise<void>((resolve) => createInterface({ input: holder.stdout! }).once("line", () => resolve()));
  const locked = Date.now();
  const ended = new Promise<void>((resolve) => holder.once("exit", () => resolve()));
  const release = async () => {
    await new Promise((r) => setTimeout(r, Math.max(0, 10_000 - (Date.now() - locked))));
    holder.stdin!.end("COMMIT;\n");
    await ended;
  };

  const { context, page } = await openSignedIn(h);
  await failsThenOpensAfterRetry(page, h, /başka bir işlem tarafından kullanılıyor/, release);
  await context.close();
});

it("a start on a read-only file keeps the session and opens the shop after Tekrar Dene once it is writable", async () => {
  const dir = mkdtempSync(join(tmpdir(), "pelvaro-tenant-ro-"));
  dirs.push(dir);
  // A long path without a space, as a shop's folder may be: the text keeps
  // within its box.
  const folder = join(dir, "magaza-verileri-".repeat(6) + "2026");
  mkdirSync(folder);
  const dbPath = join(folder, "pelvaro.db");
  // The file made by a first start, then seen read-only by the host.
  await (await startPageHost(inject("distDir"), { dbPath })).close();
  const h = await host({ dbPath, readOnlyDb: true });
  // Not even the host's root can write it.
  await expect(hostCall(h, "save_seller_identity", { identity: { legal_name: "X", tax_office: "Y" } })).rejects.toThrow(/salt okunur/);
  expect((await hostCall<{ status: string }>(h, "db_status")).status).toBe("READ_ONLY");

  const { context, page } = await openSignedIn(h);
  const error = page.getByTestId("tenant-error");
  await error.waitFor({ timeout: 30_000 });
  expect(await error.textContent()).toContain(dbPath);
  expect(await error.evaluate((e) => e.scrollWidth <= e.clientWidth)).toBe(true);
  await failsThenOpensAfterRetry(page, h, /salt okunur/, async () => h.makeDbWritable());
  expect((await hostCall<{ status: string }>(h, "db_status")).status).toBe("ONLINE");
  await context.close();
});

it("the same account on a read-only file opens at once: binding it again writes nothing", async () => {
  const dir = mkdtempSync(join(tmpdir(), "pelvaro-tenant-same-"));
  dirs.push(dir);
  const dbPath = join(dir, "pelvaro.db");
  const first = await startPageHost(inject("distDir"), { dbPath });
  await hostCall(first, "bind_local_db_tenant", { uid: SESSION.uid, name: `${SESSION.storeName} (${SESSION.email})` });
  await first.close();
  const h = await host({ dbPath, readOnlyDb: true });
  const { context, page } = await openSignedIn(h);
  await page.getByTestId("sidebar").waitFor({ timeout: 30_000 });
  expect(await page.getByTestId("tenant-error").count()).toBe(0);
  // The till says before the first scan that it cannot record, in the words
  // a sale would be refused with, and stops saying so once the file is
  // writable again.
  await page.goto(`${h.url}/#/pos`);
  const notice = page.getByTestId("till-read-only");
  await notice.waitFor({ timeout: 15_000 });
  expect(await notice.textContent()).toContain(`Veritabanı dosyası salt okunur, kayıt yapılamadı: ${dbPath}.`);
  h.makeDbWritable();
  await notice.waitFor({ state: "detached", timeout: 15_000 });
  await context.close();
});

// Shop B's file: its owner, a product, and B as the seller of its invoices,
// in the core and in the browser's store settings.
const SHOP_B = { uid: "uid-shop-b", name: "B Butik (b@ornek.com)" };
const B_SETTINGS = JSON.stringify({ storeName: "B Butik", legalName: "B Tekstil Ltd. Şti.", taxNumber: "1234567890", taxOffice: "Kadıköy", city: "İstanbul", printerName: "Kasa" });

async function shopBOwnsTheFile(h: PageHost) {
  await hostCall(h, "bind_local_db_tenant", SHOP_B);
  await hostCall(h, "save_seller_identity", { identity: { legal_name: "B Tekstil Ltd. Şti.", tax_number: "1234567890", tax_office: "Kadıköy" } });
  await hostCall(h, "erp_create_product", productPayload({ code: "URN-B1", name: "B Mağazası Kazak", vat_rate: 1000, sale_price: 25000, barcodes: ["8690000000903"] }));
}

const question = (page: Page) => page.locator('[role="alertdialog"]');
const browserSettings = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("pelvaro_store_settings") ?? "{}"));

it("another account's file at a start: the page asks with that account's name; Vazgeç keeps it and signs out, yes empties it and clears the seller", async () => {
  const appData = mkdtempSync(join(tmpdir(), "pelvaro-appdata-"));
  dirs.push(appData);
  const h = await host({ env: { LOCALAPPDATA: appData } });
  await shopBOwnsTheFile(h);
  const products = () => hostSql<{ name: string }>(h, "SELECT name FROM products");
  const storage = signedIn({ pelvaro_store_settings: B_SETTINGS });

  // Vazgeç: nothing of B's changes and this device signs out with the reason.
  const kept = await openSignedIn(h, storage);
  await question(kept.page).waitFor();
  expect(await question(kept.page).textContent()).toContain(`"${SHOP_B.name}" hesabına ait`);
  expect(await question(kept.page).textContent()).toContain(`"${SESSION.storeName} (${SESSION.email})" hesabıyla`);
  await kept.page.getByRole("button", { name: "Vazgeç" }).click();
  await kept.page.getByTestId("signin-page").waitFor();
  expect(await kept.page.getByTestId("signin-error").textContent()).toContain(`"${SHOP_B.name}" hesabına ait ve yerinde bırakıldı`);
  expect(await storedSession(kept.page)).toBeNull();
  expect(products()).toEqual([{ name: "B Mağazası Kazak" }]);
  expect(await hostCall(h, "get_seller_identity")).toMatchObject({ legal_name: "B Tekstil Ltd. Şti." });
  expect(ownerOf(h)).toEqual([
    { key: "owner_name", value: SHOP_B.name },
    { key: "owner_uid", value: SHOP_B.uid },
  ]);
  await kept.context.close();

  // Yes: B's data and seller go, in the core and in the browser; the
  // receipt texts and the printer choice stay.
  const emptied = await openSignedIn(h, storage);
  await question(emptied.page).waitFor();
  await emptied.page.getByRole("button", { name: "Verileri Sil ve Devam Et" }).click();
  await emptied.page.getByTestId("sidebar").waitFor({ timeout: 30_000 });
  expect(products()).toEqual([]);
  expect(await hostCall(h, "get_seller_identity")).toBeNull();
  expect(ownerOf(h)).toEqual([
    { key: "owner_name", value: `${SESSION.storeName} (${SESSION.email})` },
    { key: "owner_uid", value: SESSION.uid },
  ]);
  expect(await browserSettings(emptied.page)).toMatchObject({ storeName: "", legalName: "", taxNumber: "", taxOffice: "", city: "", printerName: "Kasa" });
  expect(await emptied.page.getByTestId("store-name").textContent()).toBe(SESSION.storeName);
  await emptied.context.close();
});
