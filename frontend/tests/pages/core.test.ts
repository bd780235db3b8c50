// The pages against the real core, through the test-only host.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";
import { inject } from "vitest";
import { launchBrowser, newContext, seedStorage, signedIn } from "./support/browser";
import { installHostAdapter, type PageHost, startPageHost } from "./support/page-host";

let browser: Browser;
let host: PageHost;
beforeAll(async () => {
  [browser, host] = await Promise.all([launchBrowser(), startPageHost(inject("distDir"))]);
});
afterAll(async () => {
  await Promise.all([browser?.close(), host?.close()]);
});

it("refuses a bridge call without the host's token", async () => {
  const res = await fetch(`${host.url}/__bridge`, { method: "POST", body: JSON.stringify({ cmd: "ping", args: {} }) });
  expect(res.status).toBe(401);
});

it("the page's bridge reaches the real dispatcher: answers, refusals and unknown commands", async () => {
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/inventory`);
  await page.getByTestId("sidebar").waitFor();
  // The update notice asks the core for its version on start.
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __bridgeFake: { calls: { cmd: string }[] } }).__bridgeFake.calls.map((c) => c.cmd)))
    .toContain("ping");
  const answers = await page.evaluate(async () => {
    const post = (cmd: string, args: unknown) =>
      (window.webkit!.messageHandlers!.pelvaro!.postMessage as (m: unknown) => Promise<unknown>)({ cmd, args });
    return {
      ping: await post("ping", {}),
      missing: await post("nope", {}),
      badArgs: await post("bind_local_db_tenant", {}),
    };
  });
  expect(answers.ping).toMatchObject({ ok: { status: "OK", core_version: "1.0.4" } });
  expect(answers.missing).toEqual({ err: expect.stringContaining("nope") });
  expect(answers.badArgs).toEqual({ err: expect.stringContaining("invalid args `uid` for command `bind_local_db_tenant`") });
  await context.close();
});
