// The page as the print dialog would print it: chromium's PDF of the print
// media, read back as text (pdftotext) and rendered (pdftoppm) to count the
// pages and measure how light they are (a printed backdrop or panel darkens
// a page).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";

// Mean grey level of a binary PGM ("P5 <w> <h> <max>" then a byte a pixel), 0..1.
function pgmLightness(pgm: Buffer): number {
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(pgm.subarray(0, 40).toString("latin1"));
  if (!header) throw new Error("pdftoppm wrote no PGM");
  const pixels = pgm.subarray(header[0].length);
  let sum = 0;
  for (const p of pixels) sum += p;
  return sum / pixels.length / Number(header[3]);
}

export async function printedPdf(page: Page): Promise<{ text: string; pages: number; lightness: number[] }> {
  await page.emulateMedia({ media: "print" });
  const pdf = await page.pdf({ format: "A4", preferCSSPageSize: true, printBackground: true });
  await page.emulateMedia({ media: "screen" });
  const dir = mkdtempSync(join(tmpdir(), "pelvaro-pdf-"));
  try {
    const file = join(dir, "out.pdf");
    writeFileSync(file, pdf);
    const text = execFileSync("pdftotext", [file, "-"], { encoding: "utf8" }).normalize("NFC").replace(/\s+/g, " ");
    execFileSync("pdftoppm", ["-r", "30", "-gray", file, join(dir, "page")]);
    const images = readdirSync(dir).filter((f) => f.endsWith(".pgm")).sort();
    return { text, pages: images.length, lightness: images.map((f) => pgmLightness(readFileSync(join(dir, f)))) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
