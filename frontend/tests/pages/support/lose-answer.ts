// A lost answer, as the page meets one: the next call of `cmd` (or the next
// `times`) reaches the core, but its answer never comes back (`reach: false`:
// the call never reaches the core either). Answers a function that waits
// until it happened and then lets later calls through.
import type { Page } from "playwright-core";
import { expect } from "vitest";

export async function loseNext(page: Page, cmd: string, reach = true, times = 1): Promise<() => Promise<void>> {
  let lost = false;
  let left = times;
  await page.route("**/__bridge", async (route) => {
    const body = route.request().postDataJSON() as { cmd: string };
    if (body.cmd === cmd && left > 0) {
      left -= 1;
      const last = left === 0;
      if (reach) await route.fetch();
      await route.abort("connectionreset");
      // Told only once the answer is dropped: the route is lifted after that,
      // never while the call is still on its way.
      lost = last;
    } else await route.continue();
  });
  return async () => {
    await expect.poll(() => lost).toBe(true);
    await page.unroute("**/__bridge");
  };
}

// A slow core, as the page meets one: every answer of `cmd` comes back `ms`
// late until the answered function lifts the delay.
export async function slowAnswers(page: Page, cmd: string, ms: number): Promise<() => Promise<void>> {
  const handler = async (route: Parameters<Parameters<Page["route"]>[1]>[0]) => {
    const body = route.request().postDataJSON() as { cmd: string };
    if (body.cmd !== cmd) return route.continue();
    const response = await route.fetch();
    await new Promise((resolve) => setTimeout(resolve, ms));
    await route.fulfill({ response });
  };
  await page.route("**/__bridge", handler);
  return () => page.unroute("**/__bridge", handler);
}
