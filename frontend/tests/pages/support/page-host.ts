// The test-only host (pelvaro-page-host): the built pages on 127.0.0.1 with
// bridge calls forwarded to the real core on a fresh database file. The
// adapter below is the page's side of it, installed by tests only.
import { type ChildProcess, execFileSync, spawn } from "node:child_process";
import { chmodSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { newContext, seedStorage, signedIn } from "./browser";

export interface PageHost {
  url: string;
  token: string;
  // The host's database file (read it with the sqlite3 program).
  dbPath: string;
  // With readOnlyDb: makes the file writable for the host again.
  makeDbWritable(): void;
  close(): Promise<void>;
}

export interface PageHostOptions {
  // Raw CUPS queues by name, each printing to a socket on 127.0.0.1:port.
  cupsQueues?: Record<string, number>;
  // Added to the host's environment (LOCALAPPDATA, say).
  env?: Record<string, string>;
  // A database file of the test's own (kept when the host ends) instead of
  // a fresh one.
  dbPath?: string;
  // The host sees the file read-only (its mode 0444, and a host started by
  // root runs without the capabilities that pass over a file's mode, so that
  // even root cannot write it) until makeDbWritable(). The file must exist.
  readOnlyDb?: boolean;
}

export function pageHostPath(): string | null {
  return process.env.PELVARO_PAGE_HOST ?? null;
}

export async function startPageHost(distDir: string, options: PageHostOptions = {}): Promise<PageHost> {
  const program = pageHostPath();
  if (!program) throw new Error("PELVARO_PAGE_HOST is not set (ctest sets it to build/tests/pelvaro-page-host)");
  const dir = options.dbPath ? null : mkdtempSync(join(tmpdir(), "pelvaro-page-host-"));
  const dbPath = options.dbPath ?? join(dir!, "pelvaro.db");
  const args = ["--dist", distDir, "--db", dbPath];
  for (const [name, port] of Object.entries(options.cupsQueues ?? {})) args.push("--cups-queue", `${name}=${port}`);
  // A read-only file without mount rights: its mode takes the write bits
  // away, and root's host is started with CAP_DAC_OVERRIDE and CAP_FOWNER
  // dropped from its bounding set, so that the mode binds it too. The folder
  // stays writable for the -wal and -shm files.
  if (options.readOnlyDb) chmodSync(dbPath, 0o444);
  const asRoot = process.getuid?.() === 0;
  const [file, argv] = options.readOnlyDb && asRoot
    ? ["setpriv", ["--bounding-set", "-dac_override,-fowner", "--", program, ...args]]
    : [program, args];
  const child: ChildProcess = spawn(file, argv, {
    stdio: ["pipe", "pipe", "inherit"],
    env: { ...process.env, PELVARO_LOG: "off", ...options.env },
  });
  const first = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("page host did not start within 45 s")), 45_000);
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => {
      clearTimeout(timer);
      resolve(line);
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`page host ended with ${code}`));
    });
  });
  const [port, token] = first.trim().split(" ");
  return {
    url: `http://127.0.0.1:${port}`,
    token: token ?? "",
    dbPath,
    makeDbWritable: () => {
      chmodSync(dbPath, 0o644);
    },
    close: async () => {
      const ended = new Promise<void>((resolve) => child.once("exit", () => resolve()));
      child.stdin?.end();
      const timer = setTimeout(() => child.kill("SIGKILL"), 10_000);
      await ended;
      clearTimeout(timer);
      if (dir) rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The desktop program's bridge as the page sees it, carried over HTTP to the host.
export async function installHostAdapter(context: BrowserContext, host: PageHost, label = "main"): Promise<void> {
  await context.addInitScript(
    ({ token, label }: { token: string; label: string }) => {
      const calls: unknown[] = [];
      Object.defineProperty(window, "__bridgeFake", { value: { calls } });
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
            async postMessage(message: unknown) {
              calls.push(JSON.parse(JSON.stringify(message)));
              const res = await fetch("/__bridge", {
                method: "POST",
                headers: { "content-type": "application/json", "x-pelvaro-token": token },
                body: JSON.stringify(message),
              });
              if (!res.ok) throw new Error(`bridge HTTP ${res.status}`);
              return res.json();
            },
          },
        },
      };
    },
    { token: host.token, label },
  );
}

// A fresh context on the host's pages, its storage seeded (a signed-in
// account whose tour is done, unless told otherwise) and its bridge carried
// to the host, opened at the route ("/accounts").
export async function openOnHost(
  browser: Browser,
  host: PageHost,
  route: string,
  storage: Record<string, string> = signedIn(),
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await newContext(browser);
  await seedStorage(context, storage);
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#${route}`);
  return { context, page };
}

// One command straight to the host's dispatcher, as a page would send it.
export async function hostCall<T = unknown>(host: PageHost, cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const res = await fetch(`${host.url}/__bridge`, {
    method: "POST",
    headers: { "content-type": "application/json", "x-pelvaro-token": host.token },
    body: JSON.stringify({ cmd, args }),
  });
  const answer = (await res.json()) as { ok?: T; err?: string };
  if (answer.err !== undefined) throw new Error(answer.err);
  return answer.ok as T;
}

// Rows of a query on the host's database file, read with the sqlite3 program.
export function hostSql<T>(host: PageHost, query: string): T[] {
  const out = execFileSync("sqlite3", ["-json", host.dbPath, query], { encoding: "utf8" });
  return out.trim() === "" ? [] : (JSON.parse(out) as T[]);
}

// The desktop program would hand the sign-in address to the default browser;
// here it is kept for the test, and every other call goes to the real core.
export async function keepBrowserOpens(context: BrowserContext): Promise<void> {
  await context.addInitScript(() => {
    const handler = window.webkit!.messageHandlers!.pelvaro!;
    const forward = handler.postMessage.bind(handler);
    const opened: string[] = [];
    Object.defineProperty(window, "__opened", { value: opened });
    handler.postMessage = (m: { cmd: string; args: Record<string, unknown> }) => {
      if (m.cmd !== "open_in_browser") return forward(m);
      opened.push(String(m.args.url));
      return Promise.resolve({ ok: null });
    };
  });
}

export const openedUrl = (page: Page) => page.evaluate(() => (window as unknown as { __opened: string[] }).__opened.at(-1) ?? "");
