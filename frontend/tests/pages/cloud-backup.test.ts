// The cloud section's backup against the backup endpoint's stand-in on
// 127.0.0.1 and the in-memory cloud: what the request carries, the 401 and
// 5xx answers, the direct write, and the deletions passed on.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import { installBridgeFake } from "./support/bridge-fake";
import { newContext, SESSION, seedStorage, signedIn } from "./support/browser";
import { CloudFake } from "./support/cloud-fake";
import { SyncServer } from "./support/sync-server";
import { browser } from "./support/shared-browser";

const MAIN = "https://pelvaro.com";
const WEB_APP = "https://app.pelvaro.com";
const HASH = "c0ffee".repeat(10) + "abcd";
const UID = SESSION.uid;

const server = new SyncServer();
beforeAll(async () => {
  await server.listen();
});
afterAll(async () => {
  await server.close();
});
beforeEach(() => {
  server.log.length = 0;
  server.modes.clear();
});

const PRODUCTS = [
  { id: "p-1", code: "URN-1", name: "Keten Gömlek", vat_rate: 1000, purchase_price: 20000, sale_price: 45990, total_stock: 4, is_active: true, barcode: "8690000000017", created_at: 1_700_000_000 },
  { id: "p-2", code: "URN-2", name: "Kot Pantolon", vat_rate: 2000, purchase_price: 30000, sale_price: 89900, total_stock: 2, is_active: true, barcode: null, created_at: 1_700_000_100 },
];
const ACCOUNTS = [
  { id: "acc-retail-generic", account_type: "CUSTOMER", code: "PER-001", name: "Perakende Müşteri", credit_limit: 0, current_balance: 0, is_active: true, created_at: 1 },
  { id: "acc-1", account_type: "CUSTOMER", code: "CAR-1", name: "Ayşe Yılmaz", credit_limit: 100000, current_balance: 2500, is_active: true, created_at: 1_700_000_000 },
];
const TOMBSTONE = JSON.stringify([{ id: "p-gone", deletedAt: "2025-01-02T00:00:00.000Z" }]);

async function openCloudSection(fake: CloudFake, session: Record<string, unknown> = { ...SESSION, terminalKeyHash: HASH }) {
  const context: BrowserContext = await newContext(browser);
  await seedStorage(
    context,
    signedIn(
      {
        pelvaro_firebase_config: JSON.stringify({ projectId: "pelvaro-test", uid: UID }),
        pelvaro_deleted_product_tombstones: TOMBSTONE,
      },
      session,
    ),
  );
  await installBridgeFake(context, {
    fixtures: {
      erp_list_products: { ok: PRODUCTS },
      erp_list_accounts: { ok: ACCOUNTS },
      erp_delete_product: { ok: null },
      erp_delete_account: { ok: null },
      erp_bulk_create_products: { ok: { success_count: 0, created_ids: [], errors: [] } },
    },
  });
  fake.authUid = UID;
  await fake.install(context);
  await server.route(context, [MAIN, WEB_APP]);
  const page: Page = await context.newPage();
  await page.goto(`${inject("appUrl")}/#/settings?tab=cloud`);
  await page.getByTestId("cloud-section").waitFor();
  return { context, page };
}

async function backUp(page: Page): Promise<string> {
  await page.getByRole("button", { name: "Şimdi Buluta Yedekle" }).click();
  await expect.poll(() => page.getByTestId("cloud-message").textContent(), { timeout: 15_000 }).not.toBeNull();
  return (await page.getByTestId("cloud-message").textContent()) ?? "";
}

const tombstones = (page: Page) => page.evaluate(() => localStorage.getItem("pelvaro_deleted_product_tombstones"));

describe("cloud backup", () => {
  it("sends the key digest, the catalog without the retail account and the deletions; the deletions sent leave the list", async () => {
    const fake = new CloudFake();
    server.modes.set("pelvaro.com", { status: 200, body: { deletedOnCloud: { productIds: ["p-web-gone"], customerIds: [] } } });
    const { context, page } = await openCloudSection(fake);
    expect(await backUp(page)).toBe("Buluta yedeklendi: 2 ürün, 1 cari hesap.");
    const [req, ...rest] = server.requests();
    expect(rest).toEqual([]);
    expect(req!.host).toBe("pelvaro.com");
    expect(req!.headers["content-type"]).toBe("application/json");
    expect(req!.headers.authorization).toBe(`Bearer fake-id-token-${UID}`);
    const body = req!.body!;
    expect(Object.keys(body)).toEqual(["uid", "keyHash", "masterData", "deletedProductIds", "deletedCustomerIds"]);
    expect(body).toMatchObject({ uid: UID, keyHash: HASH, deletedProductIds: ["p-gone"], deletedCustomerIds: [] });
    const master = body.masterData as { products: { id: string; price: number }[]; customers: { id: string }[]; profile: unknown };
    expect(master.profile).toEqual({ storeName: SESSION.storeName });
    expect(master.products.map((p) => [p.id, p.price])).toEqual([
      ["p-1", 459.9],
      ["p-2", 899],
    ]);
    expect(master.customers.map((c) => c.id)).toEqual(["acc-1"]);
    expect(JSON.stringify(body)).not.toContain("acc-retail-generic");
    expect(await tombstones(page)).toBe("[]");
    const calls = await page.evaluate(() => (window as unknown as { __bridgeFake: { calls: { cmd: string; args: unknown }[] } }).__bridgeFake.calls);
    expect(calls.filter((c) => c.cmd === "erp_delete_product").map((c) => c.args)).toEqual([{ productId: "p-web-gone" }]);
    // The endpoint took the copy: nothing was written into the cloud directly.
    expect(fake.log.filter((l) => l.op !== "get" && l.op !== "list")).toEqual([]);
    await page.getByText("Az önce").waitFor();
    await context.close();
  });

  it("two 401 answers fail the backup with the refusal text and keep the deletion list", async () => {
    const fake = new CloudFake();
    server.modes.set("pelvaro.com", { status: 401 });
    server.modes.set("app.pelvaro.com", { status: 401 });
    const { context, page } = await openCloudSection(fake);
    expect(await page.getByTestId("cloud-state").innerText()).toBe("Bulut Bağlantısı Aktif ✓");
    expect(await backUp(page)).toBe("Yedekleme başarısız: Yetkisiz erişim: Terminal anahtarı eşleşmedi.");
    // The section says the last backup failed, not that all is well.
    await expect.poll(() => page.getByTestId("cloud-state").innerText()).toBe("Son Yedekleme Başarısız");
    expect(server.requests().map((r) => r.host)).toEqual(["pelvaro.com", "app.pelvaro.com"]);
    expect(await tombstones(page)).toBe(TOMBSTONE);
    expect(fake.list(["artifacts", "pelvaro-pos", "users", UID, "products"])).toEqual([]);
    const state = await page.evaluate(() => JSON.parse(localStorage.getItem("pelvaro_cloud_sync_state") ?? "{}"));
    expect(state).toMatchObject({ isSyncing: false, lastError: "Yetkisiz erişim: Terminal anahtarı eşleşmedi." });
    await context.close();
  });

  it("a 5xx on the main host falls back to the web application host", async () => {
    const fake = new CloudFake();
    server.modes.set("pelvaro.com", { status: 503 });
    server.modes.set("app.pelvaro.com", { status: 200, body: {} });
    const { context, page } = await openCloudSection(fake);
    expect(await backUp(page)).toBe("Buluta yedeklendi: 2 ürün, 1 cari hesap.");
    expect(server.requests().map((r) => r.host)).toEqual(["pelvaro.com", "app.pelvaro.com"]);
    expect(fake.list(["artifacts", "pelvaro-pos", "users", UID, "products"])).toEqual([]);
    await context.close();
  });

  it("with both hosts failing, writes the copy into the account's cloud space as the account", async () => {
    const fake = new CloudFake();
    fake.seed(["artifacts", "pelvaro-pos", "users", UID, "products", "p-gone"], { id: "p-gone", name: "Eski" });
    server.modes.set("pelvaro.com", { status: 500 });
    server.modes.set("app.pelvaro.com", { status: 502 });
    const { context, page } = await openCloudSection(fake);
    expect(await backUp(page)).toBe("Buluta yedeklendi: 2 ürün, 1 cari hesap.");
    const space = ["artifacts", "pelvaro-pos", "users", UID];
    expect(fake.list([...space, "products"]).map((d) => d.id)).toEqual(["p-1", "p-2"]);
    expect(fake.list([...space, "customers"]).map((d) => d.id)).toEqual(["acc-1"]);
    expect(fake.read([...space, "master_backup", "latest"])).toMatchObject({ productsCount: 2, customersCount: 1, appVersion: "1.0.0-desktop" });
    expect(fake.read(space)).toMatchObject({ productsCount: 2, customersCount: 1 });
    const writes = fake.log.filter((l) => l.op !== "get" && l.op !== "list");
    expect(writes.length).toBeGreaterThan(0);
    expect(writes.every((w) => w.as === UID && w.ok)).toBe(true);
    expect(await tombstones(page)).toBe("[]");
    await context.close();
  });

  it("the restore button tells when the rules keep the cloud's products from this device; the period is stored at once", async () => {
    const fake = new CloudFake();
    const space = ["artifacts", "pelvaro-pos", "users", UID];
    fake.seed(space, { productsCount: 12 });
    fake.failNext("list", `${space.join("/")}/products`);
    const { context, page } = await openCloudSection(fake);
    await page.getByRole("button", { name: "Verileri Al (Buluttan İndir)" }).click();
    await expect
      .poll(() => page.getByTestId("cloud-message").textContent())
      .toBe(
        "Bulutta 12 adet ürününüz kayıtlı görünüyor, ancak Firestore güvenlik kuralları masaüstünden okumayı engelledi. Lütfen Firebase Console'da kuralları güncelleyin (firestore.rules dosyasını uygulayın).",
      );
    await page.getByLabel("Yedekleme Sıklığı").selectOption("0");
    await expect.poll(() => page.getByTestId("cloud-schedule").innerText()).toBe('Otomatik yedekleme kapalı: yedek yalnızca "Şimdi Buluta Yedekle" ile alınır.');
    const state = await page.evaluate(() => JSON.parse(localStorage.getItem("pelvaro_cloud_sync_state") ?? "{}"));
    expect(state.syncIntervalMinutes).toBe(0);
    await context.close();
  });

  it("without a cloud sign-in of the account, the direct write is refused", async () => {
    const fake = new CloudFake();
    server.modes.set("pelvaro.com", { status: 500 });
    server.modes.set("app.pelvaro.com", { status: 500 });
    const { context, page } = await openCloudSection(fake);
    fake.authUid = "someone-else";
    expect(await backUp(page)).toBe(
      "Yedekleme başarısız: Bulut yedekleme yetkisi reddedildi. Lütfen hesabınızla yeniden giriş yapın.",
    );
    expect(fake.log.filter((l) => l.op !== "get" && l.op !== "list")).toEqual([]);
    await context.close();
  });

  it("a session that is no online account's shows that no backup can run, and why", async () => {
    const fake = new CloudFake();
    const { context, page } = await openCloudSection(fake, { ...SESSION, uid: "local_kasa-1" });
    expect(await page.getByTestId("cloud-state").innerText()).toBe("Bulut Yedeklemesi Çalışmıyor");
    expect(await page.getByTestId("cloud-schedule").innerText()).toBe("Bulut yedekleme için çevrimiçi bir hesapla oturum açılmalıdır.");
    expect(await page.getByText("Bulut Bağlantısı Aktif ✓").count()).toBe(0);
    expect(await backUp(page)).toBe("Bulut yedekleme için çevrimiçi bir hesapla oturum açılmalıdır.");
    expect(server.requests()).toEqual([]);
    await context.close();
  });
});
