// The bridge fake: stands in for the desktop program before the page loads.
// It answers each command from fixtures, records every call in
// window.__bridgeFake.calls, and lets a test raise core events through
// window.__pelvaro.emit as the program does.
import type { BrowserContext, Page } from "playwright-core";

export type PlainAnswer = { ok: unknown; delayMs?: number } | { err: string; delayMs?: number } | { pending: true };
// An answer chosen by the text of one argument (e.g. the barcode looked up).
export type KeyedAnswer = { byArg: string; answers: Record<string, PlainAnswer>; otherwise: PlainAnswer };
export type FakeAnswer = PlainAnswer | KeyedAnswer;

export interface BridgeFakeOptions {
  label?: "main" | "customer";
  fixtures?: Record<string, FakeAnswer>;
}

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

export const DEFAULT_FIXTURES: Record<string, FakeAnswer> = {
  save_seller_identity: { ok: null },
  get_seller_identity: { ok: null },
  erp_get_month_financials: { ok: { net_sales_kurus: 0, cost_of_goods_sold_kurus: 0, gross_profit_kurus: 0, expenses_kurus: 0, net_profit_kurus: 0 } },
  ping: { ok: { status: "OK", core_version: "1.0.4", app_name: "Pelvaro POS Core Engine", os: "linux", timestamp: 0 } },
  check_app_update: {
    ok: {
      currentVersion: "1.0.4",
      latestVersion: "1.0.4",
      updateAvailable: false,
      downloadUrl: "",
      sha256: "",
      sizeBytes: null,
      publishedAt: null,
      releaseNotes: null,
      mandatory: false,
    },
  },
  bind_local_db_tenant: { ok: false },
  get_local_db_tenant: { ok: null },
};

export async function installBridgeFake(context: BrowserContext, options: BridgeFakeOptions = {}): Promise<void> {
  const fixtures = { ...DEFAULT_FIXTURES, ...(options.fixtures ?? {}) };
  await context.addInitScript(
    ({ label, fixtures }: { label: string; fixtures: Record<string, FakeAnswer> }) => {
      const calls: { cmd: string; args: unknown }[] = [];
      const answers: Record<string, FakeAnswer> = { ...fixtures };
      const fake = {
        calls,
        answers,
        set(cmd: string, answer: FakeAnswer) {
          answers[cmd] = answer;
        },
      };
      Object.defineProperty(window, "__bridgeFake", { value: fake });
      (window as unknown as { __pelvaro: unknown }).__pelvaro = {
        label,
        // As the desktop program's own: the event reaches the page as a window event.
        emit(event: string, payload: unknown) {
          window.dispatchEvent(new CustomEvent("pelvaro:event", { detail: { event, payload } }));
        },
      };
      (window as unknown as { webkit: unknown }).webkit = {
        messageHandlers: {
          pelvaro: {
            postMessage(message: { cmd: string; args: unknown }) {
              calls.push(JSON.parse(JSON.stringify(message)));
              let a = answers[message.cmd];
              if (a && "byArg" in a) {
                const key = String((message.args as Record<string, unknown>)?.[a.byArg]);
                a = a.answers[key] ?? a.otherwise;
              }
              if (!a) return Promise.resolve({ err: `Komut bulunamadı: ${message.cmd}` });
              if ("pending" in a) return new Promise(() => {});
              let ok = "ok" in a ? a.ok : undefined;
              // A list asked for a page at a time (an offset among its
              // arguments) answers the page as the core does: the rows of
              // the category whose name, code or barcode holds the search.
              const args = (message.args ?? {}) as Record<string, unknown>;
              if (Array.isArray(ok) && typeof args.offset === "number") {
                const fold = (t: unknown) => String(t ?? "").toLocaleLowerCase("tr");
                const q = fold(args.search).trim();
                const rows = (ok as Record<string, unknown>[]).filter(
                  (r) =>
                    (args.categoryId === undefined || r.category_id === args.categoryId) &&
                    (q === "" || [r.name, r.code, r.barcode].some((t) => fold(t).includes(q))),
                );
                ok = { total: rows.length, rows: rows.slice(args.offset, args.offset + Number(args.limit ?? 50)) };
              }
              const reply = "err" in a ? { err: a.err } : { ok };
              const delay = a.delayMs ?? 0;
              return new Promise((resolve) => setTimeout(() => resolve(reply), delay));
            },
          },
        },
      };
    },
    { label: options.label ?? "main", fixtures },
  );
}

export function bridgeCalls(page: Page): Promise<RecordedCall[]> {
  return page.evaluate(() => (window as unknown as { __bridgeFake: { calls: RecordedCall[] } }).__bridgeFake.calls);
}

export function setAnswer(page: Page, cmd: string, answer: FakeAnswer): Promise<void> {
  return page.evaluate(
    ([c, a]) => (window as unknown as { __bridgeFake: { set(c: string, a: unknown): void } }).__bridgeFake.set(c, a),
    [cmd, answer] as const,
  );
}

export function emitCoreEvent(page: Page, event: string, payload: unknown): Promise<void> {
  return page.evaluate(
    ([e, p]) => (window as unknown as { __pelvaro: { emit(e: string, p: unknown): void } }).__pelvaro.emit(e, p),
    [event, payload] as const,
  );
}
