import { readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, inject, it } from "vitest";

it("the entry document has no inline script and loads one module bundle", () => {
  const html = readFileSync(join(inject("distDir"), "index.html"), "utf8");
  const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)];
  expect(scripts).toHaveLength(1);
  for (const [, attrs, body] of scripts) {
    expect(attrs).toMatch(/\bsrc="\/assets\/[^"]+\.js"/);
    expect(attrs).toMatch(/type="module"/);
    expect(body?.trim()).toBe("");
  }
  expect(html).not.toMatch(/\son[a-z]+=/i);
  expect(html).toMatch(/<html lang="tr">/);
  expect(html).toMatch(/<title>Pelvaro POS \/ ERP<\/title>/);
});
