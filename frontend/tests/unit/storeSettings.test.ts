import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { saveSession } from "../../src/services/session";
import { DEFAULT_STORE_NAME, DEFAULT_STORE_SETTINGS, getSettings, saveSettings } from "../../src/services/storeSettings";

const session = {
  uid: "u1",
  email: "a@b.c",
  displayName: "A",
  storeName: "Moda Butik",
  loginMethod: "google" as const,
  createdAt: "2025-01-01T00:00:00Z",
};

const realStorage = window.localStorage;

// Puts a storage in front of the real one whose chosen methods throw.
function failing(methods: ("getItem" | "setItem")[]) {
  const fake = {
    getItem: (k: string) => realStorage.getItem(k),
    setItem: (k: string, v: string) => realStorage.setItem(k, v),
    removeItem: (k: string) => realStorage.removeItem(k),
  };
  for (const m of methods) {
    fake[m] = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
  }
  Object.defineProperty(window, "localStorage", { value: fake, configurable: true });
}

beforeEach(() => realStorage.clear());
afterEach(() => {
  Object.defineProperty(window, "localStorage", { value: realStorage, configurable: true });
  vi.restoreAllMocks();
});

describe("getSettings", () => {
  it.each<[string, Record<string, string>, Partial<typeof DEFAULT_STORE_SETTINGS>]>([
    ["nothing stored, no session", {}, { storeName: DEFAULT_STORE_NAME }],
    ["nothing stored, a session", { session: "1" }, { storeName: "Moda Butik" }],
    ["a stored name wins", { session: "1", stored: JSON.stringify({ storeName: "Kendi Adım" }) }, { storeName: "Kendi Adım" }],
    ["an empty stored name gives the session's", { session: "1", stored: JSON.stringify({ storeName: "" }) }, { storeName: "Moda Butik" }],
    ["fields written before the switch existed", { stored: JSON.stringify({ storeName: "X", slogan: "S" }) }, { multiWarehouseEnabled: false, slogan: "S", printerName: "", labelPrinterName: "" }],
    ["text that is not JSON gives the plain defaults", { session: "1", stored: "{bozuk" }, { storeName: DEFAULT_STORE_NAME }],
    ["a stored factory reset keeps the default name", { session: "1", stored: JSON.stringify(DEFAULT_STORE_SETTINGS) }, { storeName: DEFAULT_STORE_NAME }],
  ])("%s", (_name, setup, expected) => {
    if (setup.session) localStorage.setItem("pelvaro_auth_session", JSON.stringify(session));
    if (setup.stored) localStorage.setItem("pelvaro_store_settings", setup.stored);
    expect(getSettings()).toMatchObject(expected);
  });

  it("gives the plain defaults when storage cannot be read", () => {
    localStorage.setItem("pelvaro_auth_session", JSON.stringify(session));
    failing(["getItem"]);
    expect(getSettings()).toEqual({ ...DEFAULT_STORE_SETTINGS });
  });
});

describe("saveSettings", () => {
  it("stores the object, the active store name and announces it", () => {
    const seen: unknown[] = [];
    const on = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener("pelvaro_settings_changed", on);
    const next = { ...getSettings(), storeName: "Yeni Ad" };
    expect(saveSettings(next).ok).toBe(true);
    window.removeEventListener("pelvaro_settings_changed", on);
    expect(JSON.parse(localStorage.getItem("pelvaro_store_settings")!)).toEqual(next);
    expect(localStorage.getItem("pelvaro_active_store_name")).toBe("Yeni Ad");
    expect(seen).toEqual([next]);
  });

  it("leaves the active store name alone for an empty name", () => {
    localStorage.setItem("pelvaro_active_store_name", "Önceki");
    expect(saveSettings({ ...getSettings(), storeName: "" }).ok).toBe(true);
    expect(localStorage.getItem("pelvaro_active_store_name")).toBe("Önceki");
  });

  it("reports a refused write, keeps the old settings and announces nothing", () => {
    saveSettings({ ...getSettings(), storeName: "Eski" });
    const seen: unknown[] = [];
    const on = () => seen.push(1);
    window.addEventListener("pelvaro_settings_changed", on);
    vi.spyOn(console, "error").mockImplementation(() => {});
    failing(["setItem"]);
    const result = saveSettings({ ...getSettings(), storeName: "Yeni" });
    Object.defineProperty(window, "localStorage", { value: realStorage, configurable: true });
    window.removeEventListener("pelvaro_settings_changed", on);
    expect(result.ok).toBe(false);
    expect(seen).toEqual([]);
    expect(getSettings().storeName).toBe("Eski");
    expect(console.error).toHaveBeenCalledWith("Ayarlar kaydedilemedi:", expect.anything());
  });
});

it("saving a session makes its store name the default of unsaved settings", () => {
  saveSession(session);
  expect(getSettings().storeName).toBe("Moda Butik");
});
