import { afterEach, describe, expect, it, vi } from "vitest";

type Handler = (m: { cmd: string; args: unknown }) => Promise<unknown>;

function installShell(handler: Handler) {
  window.__pelvaro = {
    label: "main",
    emit: (event, payload) => window.dispatchEvent(new CustomEvent("pelvaro:event", { detail: { event, payload } })),
  };
  window.webkit = { messageHandlers: { pelvaro: { postMessage: handler } } };
}

// A fresh module for each test: the service keeps the last known version.
async function service() {
  vi.resetModules();
  return (await import("../../src/services/update")).UpdateService;
}

afterEach(() => {
  delete window.__pelvaro;
  delete window.webkit;
});

describe("outside the desktop program", () => {
  it("reports 1.0.0 and no update, calling nothing", async () => {
    const s = await service();
    expect(await s.getCurrentVersion()).toBe("1.0.0");
    const r = await s.checkForUpdates();
    expect(r).toEqual({
      currentVersion: "1.0.0",
      latestVersion: "1.0.0",
      updateAvailable: false,
      downloadUrl: expect.stringMatching(/\/downloads\/Pelvaro-POS-Full-Setup\.exe$/),
      sha256: "",
      mandatory: false,
    });
    const stop = await s.onProgress(() => {});
    expect(typeof stop).toBe("function");
  });

  it("opens the setup download page for an installation", async () => {
    const s = await service();
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    expect(await s.downloadAndInstallUpdate()).toBe(true);
    expect(open.mock.calls[0]?.[0]).toMatch(/\/downloads\/Pelvaro-Setup\.exe$/);
  });
});

describe("inside the desktop program", () => {
  it.each<[string, unknown, string]>([
    ["takes the core's version", { ok: { core_version: "1.0.4" } }, "1.0.4"],
    ["keeps the cached one for an empty version", { ok: { core_version: "" } }, "1.0.0"],
    ["ignores a failed ping", { err: "bozuk" }, "1.0.0"],
  ])("%s", async (_n, answer, version) => {
    installShell(async () => answer);
    const s = await service();
    expect(await s.getCurrentVersion()).toBe(version);
  });

  it("asks the core and passes its refusal on", async () => {
    const cmds: string[] = [];
    installShell(async (m) => {
      cmds.push(m.cmd);
      return m.cmd === "ping" ? { ok: { core_version: "1.0.4" } } : { err: "Güncelleme sunucusuna ulaşılamadı: x" };
    });
    const s = await service();
    await expect(s.checkForUpdates()).rejects.toThrow("Güncelleme sunucusuna ulaşılamadı: x");
    expect(cmds).toEqual(["ping", "check_app_update"]);
  });

  it("hands each progress payload to the callback until unsubscribed", async () => {
    installShell(async () => ({ ok: null }));
    const s = await service();
    const got: unknown[] = [];
    const stop = await s.onProgress((p) => got.push(p.percent));
    window.__pelvaro!.emit!("app-update-progress", { stage: "downloading", downloadedBytes: 1, totalBytes: 2, percent: 50 });
    window.__pelvaro!.emit!("app-update-progress", null);
    stop();
    window.__pelvaro!.emit!("app-update-progress", { stage: "installing", downloadedBytes: 2, totalBytes: 2, percent: 100 });
    expect(got).toEqual([50]);
  });
});
