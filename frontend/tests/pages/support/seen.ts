// Whether a text showed on the page at any moment after the watch began:
// a busy label that lasts as long as one command is caught however loaded the
// machine is, without the test racing to look at it in time.
import type { Page } from "playwright-core";

export async function watchText(page: Page, text: string): Promise<() => Promise<boolean>> {
  const key = `__seen_${Math.random().toString(36).slice(2)}`;
  await page.evaluate(
    ([key, text]) => {
      const w = window as unknown as Record<string, boolean>;
      w[key] = document.body.textContent?.includes(text) ?? false;
      const observer = new MutationObserver(() => {
        if (document.body.textContent?.includes(text)) {
          w[key] = true;
          observer.disconnect();
        }
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    },
    [key, text] as const,
  );
  return () => page.evaluate((key) => (window as unknown as Record<string, boolean>)[key] === true, key);
}

// Whether an element matching the selector was on the page at any moment
// after the watch began.
export async function watchElement(page: Page, selector: string): Promise<() => Promise<boolean>> {
  const key = `__seen_${Math.random().toString(36).slice(2)}`;
  await page.evaluate(
    ([key, selector]) => {
      const w = window as unknown as Record<string, boolean>;
      w[key] = document.querySelector(selector) !== null;
      const observer = new MutationObserver(() => {
        if (document.querySelector(selector) !== null) {
          w[key] = true;
          observer.disconnect();
        }
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true });
    },
    [key, selector] as const,
  );
  return () => page.evaluate((key) => (window as unknown as Record<string, boolean>)[key] === true, key);
}

// Runs the page's timers due within `ms` at once (the page's clock must be
// installed) and returns once the page has rendered what they changed: a
// message through a MessageChannel queues behind the renderer's own.
export async function runTimersAndRender(page: Page, ms: number): Promise<void> {
  await page.clock.runFor(ms);
  await page.evaluate(
    () =>
      new Promise<void>((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(null);
      }),
  );
}
