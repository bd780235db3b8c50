import { afterEach, describe, expect, it } from "vitest";
import { CommandError, errorText, invoke, isDesktopShell, listen, windowLabel } from "../../src/bridge";

type Reply = (msg: { cmd: string; args: unknown }) => Promise<unknown>;

function installShell(reply: Reply, label = "main") {
  const sent: unknown[] = [];
  window.__pelvaro = {
    label,
    emit: (event, payload) => window.dispatchEvent(new CustomEvent("pelvaro:event", { detail: { event, payload } })),
  };
  window.webkit = {
    messageHandlers: {
      pelvaro: {
        postMessage: (m) => {
          sent.push(m);
          return reply(m);
        },
      },
    },
  };
  return sent;
}

afterEach(() => {
  delete window.__pelvaro;
  delete window.webkit;
});

describe("outside the desktop program", () => {
  it("is no shell, has no label, and refuses commands", async () => {
    expect(isDesktopShell()).toBe(false);
    expect(windowLabel()).toBeNull();
    await expect(invoke("ping")).rejects.toBeInstanceOf(CommandError);
  });
});

describe("invoke", () => {
  it.each<[string, unknown, { ok?: unknown; err?: string }]>([
    ["an ok answer", { ok: { core_version: "1.0.4" } }, { ok: { core_version: "1.0.4" } }],
    ["a unit answer", { ok: null }, { ok: null }],
    ["an answer as JSON text", '{"ok":true}', { ok: true }],
    ["an error answer", { err: "Doğrulama Hatası: x" }, { err: "Doğrulama Hatası: x" }],
    ["an answer of neither kind", { what: 1 }, { err: "Komut yanıtı okunamadı: cmd_x" }],
  ])("%s", async (_n, answer, expected) => {
    const sent = installShell(async () => answer);
    const call = invoke("cmd_x", { a: 1 });
    if ("err" in expected) await expect(call).rejects.toThrow(expected.err);
    else await expect(call).resolves.toEqual(expected.ok);
    expect(sent).toEqual([{ cmd: "cmd_x", args: { a: 1 } }]);
  });

  it("passes on a rejection of the handler as a command error", async () => {
    installShell(async () => {
      throw new Error("Command nope not found");
    });
    await expect(invoke("nope")).rejects.toMatchObject({ name: "CommandError", message: "Command nope not found", command: "nope" });
  });

  it("reads the view's label", () => {
    installShell(async () => ({ ok: null }), "customer");
    expect(isDesktopShell()).toBe(true);
    expect(windowLabel()).toBe("customer");
  });
});

describe("listen", () => {
  it("delivers emitted events to their listeners until unlistened", () => {
    installShell(async () => ({ ok: null }));
    const got: unknown[] = [];
    const stop = listen("app-update-progress", (p) => got.push(p));
    const other = listen("customer_cart_update", () => got.push("wrong"));
    window.__pelvaro!.emit!("app-update-progress", { percent: 5 });
    window.__pelvaro!.emit!("app-update-progress", '{"percent":6}');
    window.dispatchEvent(new CustomEvent("pelvaro:event", { detail: { event: "app-update-progress", payload: { percent: 7 } } }));
    stop();
    window.__pelvaro!.emit!("app-update-progress", { percent: 8 });
    other();
    expect(got).toEqual([{ percent: 5 }, { percent: 6 }, { percent: 7 }]);
  });

  it("keeps the program's emit and gives a view object without one an emit", () => {
    installShell(async () => ({ ok: null }));
    const own = window.__pelvaro!.emit;
    listen("x", () => {});
    expect(window.__pelvaro!.emit).toBe(own);
    window.__pelvaro = { label: "main" };
    const got: unknown[] = [];
    const stop = listen("bootstrap_progress", (p) => got.push(p));
    window.__pelvaro.emit!("bootstrap_progress", { step: 1 });
    stop();
    expect(got).toEqual([{ step: 1 }]);
  });
});

it.each<[unknown, string]>([
  [new Error("boom"), "boom"],
  ["düz metin", "düz metin"],
  [{ message: "nesne" }, "nesne"],
  [null, "yedek"],
  [42, "42"],
])("errorText(%j) = %s", (e, text) => {
  expect(errorText(e, "yedek")).toBe(text);
});
