// A sign-in that the real core (the test-only host) refuses to bind: the
// local database belongs to shop B, and once the user agrees to empty it the
// tenant backup folder cannot be made, so signing in as shop A must stop
// with the core's text, with B's data untouched and nothing of it in A's
// cloud. The same at a start with A's session already saved: the device is
// signed out with the core's text and no periodic backup runs.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { newContext, SESSION, seedStorage, signedIn } from "./support/browser";
import { CloudFake } from "./support/cloud-fake";
import { hostCall, hostSql, installHostAdapter, keepBrowserOpens, openedUrl, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { browser } from "./support/shared-browser";
import { SyncServer } from "./support/sync-server";

vi.setConfig({ testTimeout: 120_000 });

const SHOP_A = "uid-shop-a";
const SHOP_B = "uid-shop-b";
let host: PageHost;
let appData: string;
const server = new SyncServer();
beforeAll(async () => {
  await server.listen();
  // The data folder holds a file where the backup folder should go.
  appData = mkdtempSync(join(tmpdir(), "pelvaro-appdata-"));
  writeFileSync(join(appData, "Pelvaro"), "not a folder");
  host = await startPageHost(inject("distDir"), { env: { LOCALAPPDATA: appData } });
});
afterAll(async () => {
  await server.close();
  await host?.close();
  rmSync(appData, { recursive: true, force: true });
});

// Shop B owns the file and has a product in it; what the file holds now.
const snapshot = () => ({
  owner: hostSql(host, "SELECT value FROM _system_meta WHERE key = 'owner_uid'"),
  ownerName: hostSql(host, "SELECT value FROM _system_meta WHERE key = 'owner_name'"),
  products: hostSql(host, "SELECT id, name, sale_price FROM products ORDER BY id"),
  accounts: hostSql(host, "SELECT id, name FROM accounts ORDER BY id"),
});
async function shopBOwnsTheFile() {
  await hostCall(host, "bind_local_db_tenant", { uid: SHOP_B, name: "B Butik" });
  if (hostSql(host, "SELECT id FROM products WHERE id = 'b-1'").length === 0) {
    await hostCall(
      host,
      "erp_create_product",
      productPayload({
        id: "b-1",
        product_type: "TICARI_MAL",
        code: "URN-B1",
        name: "B Mağazası Kazak",
        vat_rate: 1000,
        sale_price: 25000,
        barcodes: ["8690000000903"],
        initial_stock: undefined,
      }),
    );
  }
  const before = snapshot();
  expect(before.owner).toEqual([{ value: SHOP_B }]);
  expect(before.products).toContainEqual(expect.objectContaining({ id: "b-1" }));
  return before;
}

async function agreeToEmptyShopB(page: Page) {
  const question = page.locator('[role="alertdialog"]');
  await question.waitFor();
  expect(await question.textContent()).toContain('"B Butik" hesabına ait');
  await page.getByRole("button", { name: "Verileri Sil ve Devam Et" }).click();
}

it("a refused tenant binding stops the sign-in: shop B's file stays as it was and nothing reaches A's cloud", async () => {
  const before = await shopBOwnsTheFile();
  // Shop A's cloud holds products of its own.
  const fake = new CloudFake();
  const spaceA = ["artifacts", "pelvaro-pos", "users", SHOP_A];
  fake.seed([...spaceA, "products", "a-1"], { id: "a-1", name: "A Mağazası Gömlek", price: 300, vatRate: 10 });

  const context = await newContext(browser);
  await installHostAdapter(context, host);
  await keepBrowserOpens(context);
  await fake.install(context);
  const page = await context.newPage();
  // The page's clock runs as usual; after the refusal it is moved past every
  // timer the sign-in could have left (the hand-over, the first backup).
  await page.clock.install();
  await page.clock.resume();
  await page.goto(`${host.url}/#/`);
  await page.getByTestId("signin-button").click();
  await expect.poll(() => openedUrl(page)).toContain("session=pv_");
  await fake.approveAsWeb(await openedUrl(page), SHOP_A, {
    fields: { storeName: "A Butik", products: [{ id: "a-1", name: "A Mağazası Gömlek", price: 300 }] },
  });

  // The page asks first, naming the shop the data belong to.
  await agreeToEmptyShopB(page);
  // The core's own text, and the sign-in page stays.
  const error = page.getByTestId("signin-error");
  await error.waitFor();
  expect(await error.textContent()).toMatch(/^IO Hatası: Kiracı yedeği alınamadı: yolda klasör olmayan bir dosya var/);
  expect(await page.getByText("Kasaya Giriş Yapın").isVisible()).toBe(true);
  expect(await page.getByTestId("signin-button").isEnabled()).toBe(true);
  expect(await page.evaluate(() => localStorage.getItem("pelvaro_auth_session"))).toBeNull();
  // Nothing imported, nothing backed up: a backup begins by marking the
  // sync state on the page's own turn, so once every timer that could start
  // one has run, an untouched state says none began.
  const syncState = () => page.evaluate(() => localStorage.getItem("pelvaro_cloud_sync_state"));
  const stateBefore = await syncState();
  await page.clock.runFor(3 * 60 * 60_000);
  expect(await syncState()).toBe(stateBefore);
  expect(await page.getByText("Kasaya Giriş Yapın").isVisible()).toBe(true);
  expect(snapshot()).toEqual(before);
  expect(fake.list([...spaceA, "products"]).map((d) => d.id)).toEqual(["a-1"]);
  const writesToA = fake.log.filter((o) => o.op !== "get" && o.op !== "list" && o.path.startsWith(spaceA.join("/")));
  expect(writesToA).toEqual([]);
  expect(fake.authUid).toBeNull();

  await context.close();
});

it("a refused tenant binding at a start with A's session saved signs out with the core's text: nothing shown, imported or backed up", async () => {
  const before = await shopBOwnsTheFile();
  const fake = new CloudFake();
  const spaceA = ["artifacts", "pelvaro-pos", "users", SHOP_A];
  fake.seed([...spaceA, "products", "a-1"], { id: "a-1", name: "A Mağazası Gömlek", price: 300, vatRate: 10 });
  fake.authUid = SHOP_A;

  const context = await newContext(browser);
  const session = { ...SESSION, uid: SHOP_A, storeName: "A Butik", terminalKeyHash: "c0ffee".repeat(10) + "abcd" };
  await seedStorage(
    context,
    signedIn(
      {
        pelvaro_firebase_config: JSON.stringify({ projectId: "pelvaro-test", uid: SHOP_A }),
        pelvaro_cloud_sync_state: JSON.stringify({ autoSyncEnabled: true, syncIntervalMinutes: 10 }),
      },
      session,
    ),
  );
  await installHostAdapter(context, host);
  await fake.install(context);
  await server.route(context, ["https://pelvaro.com", "https://app.pelvaro.com"]);
  const page = await context.newPage();
  // The page's clock is moved past several backup periods below.
  await page.clock.install();
  await page.goto(`${host.url}/#/`);

  await agreeToEmptyShopB(page);
  const error = page.getByTestId("signin-error");
  await error.waitFor();
  expect(await error.textContent()).toMatch(/^IO Hatası: Kiracı yedeği alınamadı: yolda klasör olmayan bir dosya var/);
  expect(await page.getByText("Kasaya Giriş Yapın").isVisible()).toBe(true);
  // B's products were never shown under A's name.
  expect(await page.getByText("B Mağazası Kazak").count()).toBe(0);
  expect(await page.evaluate(() => localStorage.getItem("pelvaro_auth_session"))).toBeNull();

  // A backup begins by marking the sync state on the timer's own turn: once
  // the timers of several backup periods have run, the state as the sign-out
  // left it says none began.
  const syncState = () => page.evaluate(() => localStorage.getItem("pelvaro_cloud_sync_state"));
  const stateBefore = await syncState();
  await page.clock.runFor(45 * 60_000);
  expect(await syncState()).toBe(stateBefore);
  expect(snapshot()).toEqual(before);
  expect(server.log).toEqual([]);
  expect(fake.list([...spaceA, "products"]).map((d) => d.id)).toEqual(["a-1"]);
  const writesToA = fake.log.filter((o) => o.op !== "get" && o.op !== "list" && o.path.startsWith(spaceA.join("/")));
  expect(writesToA).toEqual([]);

  await context.close();
});
