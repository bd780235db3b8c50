// Rules over the sources of the pages: money and rates are written only by
// lib/, and what a back-office page or the till shows is loaded through useLoaded.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { expect, it } from "vitest";

const PAGES = join(__dirname, "../../src/pages");
const BACK_OFFICE = ["accounts", "finance", "guide", "inventory", "invoices", "reports", "settings", "pos"];
const OTHER_PAGES = ["customer-display", "signin"];

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}
const read = (dirs: string[]) => dirs.flatMap((d) => sources(join(PAGES, d))).map((path) => ({ name: relative(PAGES, path), text: readFileSync(path, "utf8") }));
const files = read(BACK_OFFICE);
const allFiles = [...files, ...read(OTHER_PAGES)];

it.each<[string, RegExp]>([
  ["a lira sign before a value", /₺\$?\{|["'`]₺["'`]/],
  ["a fixed number of decimals", /\.toFixed\(/],
  ["a number formatter of its own", /Intl\.NumberFormat/],
  ["a rate text of its own", /%\$\{|%\{[^}]*\/ ?100\}/],
])("no page writes %s (lib/money.ts and lib/rates.ts do)", (_what, pattern) => {
  expect(allFiles.filter((f) => pattern.test(f.text)).map((f) => f.name)).toEqual([]);
});

it("every page that reads a list loads it through useLoaded", () => {
  const readers = files.filter((f) => /commands\s*\.(erpList|erpGet|getInstalled)\w*\(/.test(f.text));
  expect(readers.length).toBeGreaterThan(5);
  expect(readers.filter((f) => !/\buseLoaded\b/.test(f.text)).map((f) => f.name)).toEqual([]);
});

// A failure a page only writes to the console looks like an empty page to
// the user: what a page reads is shown through LoadError or a notice.
it("no page only logs a failed read", () => {
  expect(files.filter((f) => /console\.(error|warn)\(/.test(f.text)).map((f) => f.name)).toEqual([]);
});
