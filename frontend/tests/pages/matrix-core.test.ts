// A model's colour × size matrix made in the products page against the real
// core: the variants and their pieces land in the database, the model's row
// shows their sum, and the dashboard counts and values them, calling the
// same products critical as the stock page.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, inject, it, vi } from "vitest";
import { newContext, seedStorage, signedIn } from "./support/browser";
import { hostCall, hostSql, installHostAdapter, type PageHost, startPageHost } from "./support/page-host";
import { productPayload } from "./support/products";
import { browser } from "./support/shared-browser";

vi.setConfig({ testTimeout: 120_000 });

let host: PageHost;
beforeAll(async () => {
  host = await startPageHost(inject("distDir"));
});
afterAll(async () => {
  await host?.close();
});

async function open(route: string, ready: (page: Page) => Promise<void>): Promise<Page> {
  const context = await newContext(browser);
  await seedStorage(context, signedIn());
  await installHostAdapter(context, host);
  const page = await context.newPage();
  await page.goto(`${host.url}/#/${route}`);
  await ready(page);
  return page;
}

const COLORS = ["Siyah", "Beyaz", "Lacivert", "Kırmızı"];
const SIZES = ["S", "M", "L", "XL", "XXL"];

it("a 4 × 5 matrix made in the page: its pieces are the model's stock in the list and on the dashboard", async () => {
  await hostCall(host, "erp_create_product", productPayload({ code: "SMP-88", name: "Keten Şal", barcodes: ["8690000700014"], purchase_price: 10000, min_stock_level: 100, initial_stock: 88 }));
  await hostCall(
    host,
    "erp_create_product",
    productPayload({ product_type: "VARIANT", code: "MDL-4X5", name: "Poplin Gömlek", barcodes: ["8690000700021"], purchase_price: 99960, sale_price: 249900, min_stock_level: 5, initial_stock: 0 }),
  );

  const inventory = await open("inventory", (p) => p.getByRole("heading", { level: 1, name: "Depo & Stok Yönetimi" }).waitFor());
  const row = inventory.locator('[data-testid="product-row"]', { hasText: "MDL-4X5" });
  await expect.poll(() => row.getByTestId("stock-cell").textContent()).toBe("0 ADETKritik Stok!");
  await row.getByRole("button", { name: "Renk × Beden Matrisi" }).click();
  const dialog = inventory.getByTestId("matrix-dialog");
  await dialog.getByTestId("matrix-colors").fill(COLORS.join(", "));
  await dialog.getByTestId("matrix-sizes").fill(SIZES.join(", "));
  // 1 … 20 pieces, the first cell left blank: 209 in all; one typed the Turkish way.
  const cells = dialog.getByTestId("matrix-cell");
  expect(await cells.count()).toBe(20);
  for (let i = 1; i < 20; i++) await cells.nth(i).fill(i === 19 ? "20,0" : String(i + 1));
  await dialog.getByTestId("matrix-save").dblclick();
  await dialog.waitFor({ state: "detached" });
  await expect.poll(() => row.getByTestId("stock-cell").textContent()).toBe("209 ADET");

  const variants = hostSql<{ n: number; pieces: number; barcodes: number; moves: number }>(
    host,
    `SELECT COUNT(*) AS n, SUM(v.stock_quantity) AS pieces,
            (SELECT COUNT(*) FROM barcodes b JOIN product_variants w ON w.id = b.variant_id JOIN products p ON p.id = w.template_id WHERE p.code = 'MDL-4X5') AS barcodes,
            (SELECT COUNT(*) FROM stock_movements m JOIN product_variants w ON w.id = m.variant_id JOIN products p ON p.id = w.template_id WHERE p.code = 'MDL-4X5') AS moves
       FROM product_variants v JOIN products p ON p.id = v.template_id WHERE p.code = 'MDL-4X5'`,
  );
  // One save of the double click: 20 variants, each with a barcode, 19 movements (the blank cell has none).
  expect(variants).toEqual([{ n: 20, pieces: 209, barcodes: 20, moves: 19 }]);

  // The stock page's cards and the dashboard tell the same figures.
  const cards = inventory.getByTestId("summary-card");
  await expect.poll(() => cards.nth(1).getByTestId("summary-value").textContent()).toBe("297");
  await expect.poll(() => cards.nth(2).getByTestId("summary-value").textContent()).toBe("1");
  await expect.poll(() => cards.nth(3).getByTestId("summary-value").textContent()).toBe("₺217.716,40");

  const reports = await open("reports", (p) => p.getByTestId("reports-page").waitFor());
  await expect.poll(() => reports.getByTestId("panel-stock-value").textContent()).toContain("₺217.716,40");
  await expect.poll(() => reports.getByText("Miktar: 297").count()).toBe(1);
  await expect.poll(() => reports.getByTestId("critical-stock").textContent()).toContain("1 ürün kritik stok seviyesinin altında!");
  await inventory.context().close();
  await reports.context().close();
});
