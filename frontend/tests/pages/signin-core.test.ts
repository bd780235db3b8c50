// A sign-in that the real core (the test-only host) refuses to bind: the
// local database belongs to shop B and the tenant backup folder cannot be
// made, so signing in as shop A must stop with the core's text, with B's
// data untouched and nothing of it in A's cloud.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { newContext } from "./support/browser";
import { CloudFake } from "./support/cloud-fake";
import { hostCall, hostSql, installHostAdapter, keepBrowserOpens, openedUrl, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 120_000 });

const SHOP_A = "uid-shop-a";
const SHOP_B = "uid-shop-b";
let host: PageHost;
let appData: string;
beforeAll(async () => {
  // The data folder holds a file where the backup folder should go.
  appData = mkdtempSync(join(tmpdir(), "pelvaro-appdata-"));
  writeFileSync(join(appData, "Pelvaro"), "not a folder");
  host = await startPageHost(inject("distDir"), { env: { LOCALAPPDATA: appData } });
});
afterAll(async () => {
  await host?.close();
  rmSync(appData, { recursive: true, force: true });
});

it("a refused tenant binding stops the sign-in: shop B's file stays as it was and nothing reaches A's cloud", async () => {
  // Shop B owns the file and has a product in it.
  await hostCall(host, "bind_local_db_tenant", { uid: SHOP_B });
  await hostCall(host, "erp_create_product", {
    payload: {
      id: "b-1",
      product_type: "TICARI_MAL",
      code: "URN-B1",
      name: "B Mağazası Kazak",
      category_id: null,
      brand_id: null,
      unit_id: "unit-adet",
      vat_rate: 1000,
      purchase_price: 10000,
      sale_price: 25000,
      min_stock_level: 0,
      barcodes: ["8690000000903"],
    },
  });
  const snapshot = () => ({
    owner: hostSql(host, "SELECT value FROM _system_meta WHERE key = 'owner_uid'"),
    products: hostSql(host, "SELECT id, name, sale_price FROM products ORDER BY id"),
    accounts: hostSql(host, "SELECT id, name FROM accounts ORDER BY id"),
  });
  const before = snapshot();
  expect(before.owner).toEqual([{ value: SHOP_B }]);

  // Shop A's cloud holds products of its own.
  const fake = new CloudFake();
  const spaceA = ["artifacts", "pelvaro-pos", "users", SHOP_A];
  fake.seed([...spaceA, "products", "a-1"], { id: "a-1", name: "A Mağazası Gömlek", price: 300, vatRate: 10 });

  const context = await newContext(browser);
  await installHostAdapter(context, host);
  await keepBrowserOpens(context);
  await fake.install(context);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/`);
  await page.getByTestId("signin-button").click();
  await expect.poll(() => openedUrl(page)).toContain("session=pv_");
  await fake.approveAsWeb(await openedUrl(page), SHOP_A, {
    fields: { storeName: "A Butik", products: [{ id: "a-1", name: "A Mağazası Gömlek", price: 300 }] },
  });

  // The core's own text, and the sign-in page stays.
  const error = page.getByTestId("signin-error");
  await error.waitFor();
  expect(await error.textContent()).toMatch(/^IO Hatası: Kiracı yedeği alınamadı: Not a directory/);
  expect(await page.getByText("Kasaya Giriş Yapın").isVisible()).toBe(true);
  expect(await page.getByTestId("signin-button").isEnabled()).toBe(true);
  expect(await page.evaluate(() => localStorage.getItem("pelvaro_auth_session"))).toBeNull();
  // Nothing imported, nothing backed up: a few seconds of the page's life
  // change neither side.
  await page.waitForTimeout(3000);
  expect(snapshot()).toEqual(before);
  expect(fake.list([...spaceA, "products"]).map((d) => d.id)).toEqual(["a-1"]);
  const writesToA = fake.log.filter((o) => o.op !== "get" && o.op !== "list" && o.path.startsWith(spaceA.join("/")));
  expect(writesToA).toEqual([]);
  expect(fake.authUid).toBeNull();

  await context.close();
});
