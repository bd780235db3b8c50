import { beforeEach, describe, expect, it } from "vitest";
import { builtInConfig, loadConfig } from "../../src/services/cloudConfig";
import { addSignOutStep, getCurrentSession, logout, saveSession } from "../../src/services/session";

const session = {
  uid: "u-42",
  email: "kasa@ornek.com.tr",
  displayName: "Kasa",
  storeName: "Moda Butik",
  loginMethod: "email" as const,
  createdAt: "2025-01-01T00:00:00Z",
};

beforeEach(() => localStorage.clear());

describe("getCurrentSession", () => {
  it.each<[string, string | null]>([
    ["missing key", null],
    ["text that is not JSON", "{oops"],
    ["JSON without a uid", JSON.stringify({ email: "x" })],
    ["a JSON array", "[]"],
  ])("answers null for %s", (_n, stored) => {
    if (stored !== null) localStorage.setItem("pelvaro_auth_session", stored);
    expect(getCurrentSession()).toBeNull();
  });

  it("reads a stored record", () => {
    localStorage.setItem("pelvaro_auth_session", JSON.stringify(session));
    expect(getCurrentSession()).toEqual(session);
  });
});

describe("saveSession", () => {
  it("writes the three keys and the configuration's uid before announcing", () => {
    const seen: unknown[] = [];
    const on = () =>
      seen.push({
        session: getCurrentSession()?.uid,
        email: localStorage.getItem("pelvaro_last_user_email"),
        store: localStorage.getItem("pelvaro_active_store_name"),
        uid: loadConfig().uid,
      });
    window.addEventListener("pelvaro_auth_change", on);
    expect(saveSession(session).ok).toBe(true);
    window.removeEventListener("pelvaro_auth_change", on);
    expect(seen).toEqual([{ session: "u-42", email: "kasa@ornek.com.tr", store: "Moda Butik", uid: "u-42" }]);
  });
});

describe("loadConfig", () => {
  it.each<[string, string | null, Record<string, unknown>]>([
    ["nothing stored", null, builtInConfig() as unknown as Record<string, unknown>],
    ["only a uid stored", JSON.stringify({ uid: "abc" }), { ...builtInConfig(), uid: "abc" }],
    ["an unreadable copy", "not json", builtInConfig() as unknown as Record<string, unknown>],
    ["stored keys win", JSON.stringify({ projectId: "p2", uid: "z" }), { ...builtInConfig(), projectId: "p2", uid: "z" }],
  ])("%s", (_n, stored, expected) => {
    if (stored !== null) localStorage.setItem("pelvaro_firebase_config", stored);
    expect(loadConfig()).toEqual(expected);
  });

  it("has the built-in default uid", () => {
    expect(builtInConfig().uid).toBe("default-owner");
  });
});

describe("logout", () => {
  it("removes the session keys only, runs the sign-out steps and announces", async () => {
    saveSession(session);
    localStorage.setItem("pelvaro_cloud_sync_state", "{}");
    localStorage.setItem("pelvaro_store_settings", "{}");
    localStorage.setItem("pelvaro_onboarding_done_u-42", "1");
    const steps: string[] = [];
    const remove1 = addSignOutStep(() => {
      steps.push("backup stopped");
    });
    const remove2 = addSignOutStep(async () => {
      throw new Error("cloud sign-out failed");
    });
    let announced = 0;
    const on = () => announced++;
    window.addEventListener("pelvaro_auth_change", on);
    await logout();
    window.removeEventListener("pelvaro_auth_change", on);
    remove1();
    remove2();
    expect(steps).toEqual(["backup stopped"]);
    expect(announced).toBe(1);
    for (const k of ["pelvaro_auth_session", "pelvaro_firebase_config", "pelvaro_cloud_sync_state", "pelvaro_active_store_name"]) {
      expect(localStorage.getItem(k)).toBeNull();
    }
    expect(localStorage.getItem("pelvaro_last_user_email")).toBe("kasa@ornek.com.tr");
    expect(localStorage.getItem("pelvaro_store_settings")).toBe("{}");
    expect(localStorage.getItem("pelvaro_onboarding_done_u-42")).toBe("1");
  });
});
