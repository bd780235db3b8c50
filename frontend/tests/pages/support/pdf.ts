// The page as the print dialog would print it: chromium's PDF of the print
// media, read back as text (pdftotext) and rendered (pdftoppm) to count pages.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";

export async function printedPdf(page: Page): Promise<{ text: string; pages: number }> {
  await page.emulateMedia({ media: "print" });
  const pdf = await page.pdf({ format: "A4", preferCSSPageSize: true, printBackground: true });
  await page.emulateMedia({ media: "screen" });
  const dir = mkdtempSync(join(tmpdir(), "pelvaro-pdf-"));
  try {
    const file = join(dir, "out.pdf");
    writeFileSync(file, pdf);
    const text = execFileSync("pdftotext", [file, "-"], { encoding: "utf8" }).normalize("NFC").replace(/\s+/g, " ");
    execFileSync("pdftoppm", ["-r", "30", "-png", file, join(dir, "page")]);
    const pages = readdirSync(dir).filter((f) => f.endsWith(".png")).length;
    return { text, pages };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
