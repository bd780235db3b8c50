// Headless Debian Chromium for the page tests. Nothing leaves the machine:
// every host but 127.0.0.1 fails to resolve, and requests elsewhere are
// aborted before they are sent.
import { type Browser, type BrowserContext, chromium, type Page } from "playwright-core";
import { inject } from "vitest";
import { type BridgeFakeOptions, installBridgeFake } from "./bridge-fake";

const CHROMIUM = process.env.PELVARO_CHROMIUM ?? "/usr/bin/chromium";

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-domain-reliability",
      "--disable-client-side-phishing-detection",
      "--no-first-run",
      "--no-pings",
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    ],
  });
}

export async function newContext(browser: Browser): Promise<BrowserContext> {
  const context = await browser.newContext({ viewport: { width: 1366, height: 820 }, locale: "tr-TR" });
  await context.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => route.abort(),
  );
  return context;
}

export interface OpenOptions extends BridgeFakeOptions {
  // Outside the desktop program: no bridge at all.
  plainBrowser?: boolean;
  // Local storage seeded once before the first load (kept across reloads).
  storage?: Record<string, string>;
  // The route, e.g. "/inventory" (the fragment of the address).
  route?: string;
  // The address's query, e.g. "?window=customer".
  search?: string;
  baseUrl?: string;
  // Runs on the new context before the page opens (extra init scripts).
  before?: (context: BrowserContext) => Promise<unknown>;
}

export async function seedStorage(context: BrowserContext, storage: Record<string, string>): Promise<void> {
  await context.addInitScript((entries: Record<string, string>) => {
    if (window.sessionStorage.getItem("__seeded") === "1") return;
    for (const [k, v] of Object.entries(entries)) window.localStorage.setItem(k, v);
    window.sessionStorage.setItem("__seeded", "1");
  }, storage);
}

// A fresh context and page on the built pages, with the bridge fake (unless
// plainBrowser) and the storage seeded.
export async function openApp(browser: Browser, options: OpenOptions = {}): Promise<{ context: BrowserContext; page: Page }> {
  const context = await newContext(browser);
  if (options.storage) await seedStorage(context, options.storage);
  if (!options.plainBrowser) await installBridgeFake(context, options);
  if (options.before) await options.before(context);
  const page = await context.newPage();
  const base = options.baseUrl ?? inject("appUrl");
  await page.goto(`${base}/${options.search ?? ""}#${options.route ?? "/"}`);
  return { context, page };
}

export const SESSION = {
  uid: "uid-test-1",
  email: "kasa@ornek.com.tr",
  displayName: "Ayşe Yılmaz",
  storeName: "Moda Butik Kadıköy",
  loginMethod: "google",
  createdAt: "2025-01-01T09:00:00.000Z",
};

// Storage of a signed-in account whose tour is already done.
export function signedIn(extra: Record<string, string> = {}, session: Record<string, unknown> = SESSION) {
  return {
    pelvaro_auth_session: JSON.stringify(session),
    [`pelvaro_onboarding_done_${String(session.uid)}`]: "1",
    ...extra,
  };
}

export const hash = (page: Page) => new URL(page.url()).hash;
