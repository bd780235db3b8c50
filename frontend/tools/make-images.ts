// Draws the program's images into public/ with headless Chromium: the
// wordmarks, the square logos and the page icon, and the guide's screenshots
// of the built pages (so build first). Run again after the screens change:
//   npm run images
import { writeFileSync, mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { chromium, type Page } from "playwright-core";
import { serveFolder } from "../tests/pages/support/static-server";
import { installBridgeFake } from "../tests/pages/support/bridge-fake";

const root = process.cwd(); // npm runs scripts in frontend/
const out = resolve(root, "public");
mkdirSync(resolve(out, "guide"), { recursive: true });

const WORDMARK = (ink: string, ground: string) => `
<body style="margin:0;background:${ground}">
<div style="width:377px;height:85px;display:flex;align-items:center;gap:14px;padding-left:14px;font-family:sans-serif">
  <div style="width:58px;height:58px;border-radius:14px;background:#a66b49;color:#fff;display:flex;align-items:center;justify-content:center;font-weight:800;font-size:38px">P</div>
  <div style="color:${ink};font-weight:800;font-size:46px;letter-spacing:-1px">pelvaro</div>
</div></body>`;

const MARK = (size: number) => `
<body style="margin:0;background:transparent">
<div style="width:${size}px;height:${size}px;border-radius:${size * 0.22}px;background:#18181b;display:flex;align-items:center;justify-content:center">
  <div style="width:${size * 0.72}px;height:${size * 0.72}px;border-radius:${size * 0.16}px;background:#a66b49;color:#fff;display:flex;align-items:center;justify-content:center;font:800 ${size * 0.5}px sans-serif">P</div>
</div></body>`;

async function drawPng(page: Page, html: string, w: number, h: number, transparent: boolean): Promise<Buffer> {
  await page.setViewportSize({ width: w, height: h });
  await page.setContent(html);
  return page.screenshot({ omitBackground: transparent, clip: { x: 0, y: 0, width: w, height: h } });
}

async function toWebp(page: Page, png: Buffer): Promise<Buffer> {
  const data = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    c.getContext("2d")!.drawImage(img, 0, 0);
    return c.toDataURL("image/webp", 0.8).split(",")[1]!;
  }, png.toString("base64"));
  return Buffer.from(data, "base64");
}

const SHOTS: [string, string][] = [
  ["start", "/inventory"],
  ["inventory", "/inventory"],
  ["accounts", "/accounts"],
  ["invoices", "/invoices"],
  ["finance", "/finance"],
  ["reports", "/reports"],
  ["pos", "/pos"],
  ["settings-promos", "/settings?tab=promos"],
  ["settings", "/settings"],
];

const browser = await chromium.launch({
  executablePath: process.env.PELVARO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-background-networking", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"],
});
const page = await browser.newPage();
writeFileSync(resolve(out, "HeaderName.png"), await drawPng(page, WORDMARK("#18181b", "transparent"), 377, 85, true));
writeFileSync(resolve(out, "HeaderName2.png"), await drawPng(page, WORDMARK("#f7f7f5", "#18181b"), 377, 85, false));
for (const size of [192, 512]) writeFileSync(resolve(out, `logo${size}.png`), await drawPng(page, MARK(size), size, size, true));
const icon = await drawPng(page, MARK(48), 48, 48, true);
writeFileSync(resolve(out, "favicon.png"), icon);
writeFileSync(resolve(out, "favicon.ico"), icon);

const site = await serveFolder(resolve(root, "dist"));
const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
await context.route((url) => url.hostname !== "127.0.0.1", (route) => route.abort());
await installBridgeFake(context);
await context.addInitScript(() => {
  localStorage.setItem(
    "pelvaro_auth_session",
    JSON.stringify({ uid: "demo", email: "demo@ornek.com.tr", displayName: "Demo", storeName: "Moda Butik", loginMethod: "google", createdAt: "2025-01-01T00:00:00Z" }),
  );
  localStorage.setItem("pelvaro_onboarding_done_demo", "1");
});
const shot = await context.newPage();
for (const [name, route] of SHOTS) {
  await shot.goto(`${site.url}/#${route}`);
  await shot.getByTestId("sidebar").waitFor();
  await shot.waitForTimeout(300);
  writeFileSync(resolve(out, "guide", `${name}.webp`), await toWebp(page, await shot.screenshot()));
}
await site.close();
await browser.close();
