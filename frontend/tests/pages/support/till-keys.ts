// The till driven as a cashier drives it: a keyboard-wedge scanner's bursts
// and the keys of the keyboard, sent through the DevTools protocol.
import type { CDPSession, Page } from "playwright-core";

function keyOf(ch: string): { code: string; key: string; text?: string; windowsVirtualKeyCode: number } {
  if (ch === "\r") return { code: "Enter", key: "Enter", text: "\r", windowsVirtualKeyCode: 13 };
  if (/[0-9]/.test(ch)) return { code: `Digit${ch}`, key: ch, text: ch, windowsVirtualKeyCode: 48 + Number(ch) };
  if (ch === "-") return { code: "Minus", key: "-", text: "-", windowsVirtualKeyCode: 189 };
  const upper = ch.toUpperCase();
  return { code: `Key${upper}`, key: ch, text: ch, windowsVirtualKeyCode: upper.charCodeAt(0) };
}

// A scanner burst: every key of the code and Enter, `gapMs` apart by the
// events' own time stamps, all sent at once as a scanner's device does (the
// operating system stamps each key when it arrives, however busy the page).
// A pause of `pause.ms` before the key at `pause.at` stands for a scanner
// or a machine that stalls inside the code.
export async function scannerBurst(cdp: CDPSession, code: string, gapMs = 8, pause?: { at: number; ms: number }): Promise<void> {
  const start = Date.now() / 1000;
  const sends: Promise<unknown>[] = [];
  [...code, "\r"].forEach((ch, i) => {
    const k = keyOf(ch);
    const at = start + (i * gapMs + (pause && i >= pause.at ? pause.ms : 0)) / 1000;
    sends.push(cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...k, timestamp: at }));
    sends.push(cdp.send("Input.dispatchKeyEvent", { type: "keyUp", code: k.code, key: k.key, windowsVirtualKeyCode: k.windowsVirtualKeyCode, timestamp: at + 0.001 }));
  });
  await Promise.all(sends);
}

// Slows the page's processor as a busy or modest till machine would.
export async function throttleCpu(page: Page, rate: number): Promise<CDPSession> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  return cdp;
}

// Moves the focus with Tab (or Shift+Tab) until it rests on the element the
// selector names, as a cashier tabs through a dialog.
export async function tabTo(page: Page, selector: string, backwards = false, most = 20): Promise<void> {
  for (let i = 0; i < most; i++) {
    if (await page.evaluate((sel) => document.activeElement?.matches(sel) ?? false, selector)) return;
    await page.keyboard.press(backwards ? "Shift+Tab" : "Tab");
  }
  throw new Error(`the focus never reached ${selector}`);
}

// Waits until the element the selector names has the focus.
export async function focused(page: Page, selector: string): Promise<void> {
  await page.waitForFunction((sel) => document.activeElement?.matches(sel) ?? false, selector, { timeout: 10_000 });
}
