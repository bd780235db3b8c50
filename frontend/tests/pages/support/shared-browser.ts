// The page tests' one browser set-up: a test file that imports `browser`
// from here gets headless Chromium (browser.ts) launched before its tests
// and closed after them.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { launchBrowser } from "./browser";

export let browser: Browser;

beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});
