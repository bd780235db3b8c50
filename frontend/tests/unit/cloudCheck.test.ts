// The cloud data check over a small cloud of documents held in this test.
import { beforeEach, describe, expect, it } from "vitest";
import type { Cloud, CloudData, CloudPath } from "../../src/cloud/types";

const docs = new Map<string, CloudData>();
const reads: string[] = [];
let signedInAs: string | null = "u-1";

const cloud: Cloud = {
  auth: {
    currentUid: async () => signedInAs,
    signInWithToken: async () => "u-1",
    signOut: async () => {},
    idToken: async () => null,
  },
  store: {
    async getDoc(path: CloudPath) {
      reads.push(path.join("/"));
      const data = docs.get(path.join("/")) ?? null;
      return { id: path[path.length - 1]!, exists: data !== null, data };
    },
    async getCollection(path: CloudPath) {
      const prefix = `${path.join("/")}/`;
      reads.push(path.join("/"));
      return [...docs.entries()]
        .filter(([k]) => k.startsWith(prefix) && !k.slice(prefix.length).includes("/"))
        .map(([k, data]) => ({ id: k.slice(prefix.length), data }));
    },
    setDoc: async () => {},
    deleteDoc: async () => {},
    commitBatch: async () => {},
    transact: async () => {},
    watchDoc: () => () => {},
    timestamp: (ms: number) => ms,
  },
};
window.__pelvaroCloud = cloud;

const { checkCloudData, clearSessionData, setSessionData } = await import("../../src/services/cloudRestore");

const space = "artifacts/pelvaro-pos/users/u-1";

beforeEach(() => {
  docs.clear();
  reads.length = 0;
  signedInAs = "u-1";
  clearSessionData();
});

describe("checkCloudData", () => {
  it("takes the account's live cloud records, from the second artifact when the first has none", async () => {
    docs.set(`artifacts/pelvaro-web/users/u-1/products/p-1`, { name: "Gömlek" });
    docs.set(`artifacts/pelvaro-web/users/u-1/products/p-2`, { name: "Eski", isActive: false });
    docs.set(`${space}/customers/c-1`, { name: "Ayşe" });
    docs.set(`${space}/customers/c-2`, { name: "Silinen", deletedAt: "2025-01-01" });
    const r = await checkCloudData("u-1");
    expect(r).toMatchObject({ hasData: true, productCount: 1, customerCount: 1, permissionBlocked: false });
    expect(r.products).toEqual([{ name: "Gömlek", id: "p-1" }]);
  });

  it("with products held for the session, skips the cloud collections even without accounts", async () => {
    setSessionData([{ id: "s-1", name: "Kazak" }]);
    docs.set(`${space}/products/p-1`, { name: "Gömlek" });
    const r = await checkCloudData("u-1");
    expect(r.products).toEqual([{ id: "s-1", name: "Kazak" }]);
    expect(reads).toEqual([space]);
  });

  it("a user document that reports 12 products none of which can be read is blocked", async () => {
    docs.set(space, { productsCount: 12 });
    const r = await checkCloudData("u-1");
    expect(r).toMatchObject({ hasData: false, productCount: 12, reportedProductsCount: 12, permissionBlocked: true });
  });

  it("falls back to the master backup's copy", async () => {
    docs.set(`${space}/master_backup/latest`, {
      lastBackupAt: "2025-02-01T00:00:00.000Z",
      masterJsonString: JSON.stringify({ products: [{ id: "m-1", name: "Etek" }], customers: "bozuk" }),
    });
    const r = await checkCloudData("u-1");
    expect(r).toMatchObject({ hasData: true, productCount: 1, customerCount: 0, lastBackupAt: "2025-02-01T00:00:00.000Z" });
  });

  it("reads nothing unless the cloud is signed in as that account", async () => {
    signedInAs = "someone-else";
    docs.set(`${space}/products/p-1`, { name: "Gömlek" });
    expect(await checkCloudData("u-1")).toMatchObject({ hasData: false, productCount: 0, products: [] });
    expect(reads).toEqual([]);
  });
});
