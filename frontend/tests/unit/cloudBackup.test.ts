import { beforeEach, describe, expect, it } from "vitest";
import { lastBackupText } from "../../src/pages/settings/lastBackup";
import {
  buildMasterJsonPayload,
  clearInterruptedBackup,
  keyHashes,
  loadState,
  saveState,
  timerPeriodMinutes,
} from "../../src/services/cloudBackup";
import { refusedNotices } from "../../src/services/cloudRestore";
import { clearDeleted, readDeleted, recordDeleted } from "../../src/services/deletedRecords";

beforeEach(() => localStorage.clear());

describe("tombstone pruning after a backup", () => {
  it.each<[string, string[], string[] | undefined, string[]]>([
    ["only what was sent goes; entries recorded meanwhile stay", ["a", "b", "c"], ["a", "c"], ["b"]],
    ["ids the list never had change nothing", ["a"], ["x"], ["a"]],
    ["an empty list of ids clears the whole list", ["a", "b"], [], []],
    ["no ids clears the whole list", ["a", "b"], undefined, []],
  ])("%s", (_n, recorded, sent, left) => {
    recordDeleted("product", recorded);
    recordDeleted("customer", ["k"]);
    clearDeleted("product", sent);
    expect(readDeleted("product").map((e) => e.id)).toEqual(left);
    expect(readDeleted("customer").map((e) => e.id)).toEqual(["k"]);
  });
});

describe("sync state", () => {
  it("lays a write over the defaults and the stored state", () => {
    expect(loadState()).toEqual({
      isConfigured: true,
      isSyncing: false,
      lastSyncTimestamp: null,
      syncIntervalMinutes: 120,
      autoSyncEnabled: true,
      lastError: null,
      pendingChangesCount: 0,
    });
    saveState({ syncIntervalMinutes: 60 });
    saveState({ lastError: "x" });
    expect(loadState()).toMatchObject({ syncIntervalMinutes: 60, lastError: "x" });
    localStorage.setItem("pelvaro_cloud_sync_state", "{oops");
    expect(loadState().syncIntervalMinutes).toBe(120);
  });

  it("an interrupted backup no longer counts as running when the window starts", () => {
    saveState({ isSyncing: true, lastSyncTimestamp: 5 });
    clearInterruptedBackup();
    expect(loadState()).toMatchObject({ isSyncing: false, lastSyncTimestamp: 5 });
  });

  it.each<[number, boolean, number | null]>([
    [120, true, 120],
    [5, true, 10],
    [0, true, null],
    [-3, true, null],
    [60, false, null],
  ])("interval %s (auto %s) gives a timer of %s minutes", (minutes, auto, period) => {
    expect(timerPeriodMinutes({ syncIntervalMinutes: minutes, autoSyncEnabled: auto })).toBe(period);
  });
});

describe("the push", () => {
  it.each<[string | undefined, string[]]>([
    ["AB".repeat(32), ["ab".repeat(32)]],
    [` ${"0f".repeat(32)} `, ["0f".repeat(32)]],
    ["ab".repeat(31), []],
    ["zz".repeat(32), []],
    [undefined, []],
  ])("key digest %s", (hash, tried) => {
    expect(keyHashes(hash)).toEqual(tried);
  });

  it("builds the master backup with its keys in order", () => {
    const m = buildMasterJsonPayload(undefined, [], [], new Date("2025-01-01T00:00:00.000Z"));
    expect(Object.keys(m)).toEqual(["profile", "products", "customers", "sales", "expenses", "incomes", "lastBackupAt", "appVersion"]);
    expect(m).toMatchObject({ profile: { storeName: "Pelvaro Mağaza" }, lastBackupAt: "2025-01-01T00:00:00.000Z", appVersion: "1.0.0-desktop" });
  });
});

describe("the cloud section's texts", () => {
  const at = new Date(2025, 0, 1, 14, 5).getTime();
  it.each<[number | null, number, string]>([
    [null, at, "Henüz senkronize edilmedi"],
    [at, at + 20_000, "Az önce"],
    [at, at + 59 * 60_000, "59 dakika önce"],
    [at, at + 61 * 60_000, "1 saat önce (14:05)"],
    [at, at + 150 * 60_000, "3 saat önce (14:05)"],
  ])("last backup %s at %s", (ts, now, text) => {
    expect(lastBackupText(ts, now)).toBe(text);
  });

  it("names the first refused rows and counts the rest", () => {
    const refused = Array.from({ length: 7 }, (_, i) => ({ kind: "product" as const, label: `Ürün ${i}`, reason: "Satış fiyatı negatif olamaz" }));
    const notices = refusedNotices(refused);
    expect(notices).toHaveLength(6);
    expect(notices[0]).toEqual({ title: "Ürün Aktarılmadı", message: "Ürün 0: Satış fiyatı negatif olamaz" });
    expect(notices[5]!.message).toBe("2 bulut kaydı daha geçersiz değerler içerdiği için aktarılmadı.");
  });
});
