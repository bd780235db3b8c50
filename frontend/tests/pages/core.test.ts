// The pages against the real core, through the test-only host.
import { afterAll, beforeAll, expect, it } from "vitest";
import { inject } from "vitest";
import { openOnHost, type PageHost, startPageHost } from "./support/page-host";
import { browser } from "./support/shared-browser";

let host: PageHost;
beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
});
afterAll(async () => {
  await host?.close();
});

it("refuses a bridge call without the host's token", async () => {
  const res = await fetch(`${host.url}/__bridge`, { method: "POST", body: JSON.stringify({ cmd: "ping", args: {} }) });
  expect(res.status).toBe(401);
});

it("the page's bridge reaches the real dispatcher: answers, refusals and unknown commands", async () => {
  const { context, page } = await openOnHost(browser, host, "/inventory");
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
  expect(answers.badArgs).toEqual({ err: expect.stringContaining("Geçersiz argüman: `uid`") });
  await context.close();
});
