// A benchmark's shop written straight into the page host's database in one
// statement per table (the sqlite3 program beside the running core, whose
// stock figures are counted afresh after another process's write): `count`
// products with a stock row and a barcode each, or `count` invoices of one
// account, alternately sales and purchases.
import { execFileSync } from "node:child_process";
import type { PageHost } from "../../tests/pages/support/page-host";

const run = (host: PageHost, sql: string) => execFileSync("sqlite3", [host.dbPath], { input: sql, encoding: "utf8" });
const numbers = (count: number) => `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${count})`;

export function seedProductsSql(host: PageHost, count: number): void {
  run(
    host,
    `BEGIN;
     ${numbers(count)}
     INSERT INTO products (id, product_type, code, name, unit_id, vat_rate, purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at, updated_at)
       SELECT 'bp-' || i, 'SIMPLE', 'BP-' || i, 'Ürün ' || i, 'unit-adet', 1000, 1000 + i % 13 * 50, 2000 + i % 997 * 7, i % 7, 0, 1, 1700000000 + i, NULL FROM n;
     ${numbers(count)}
     INSERT INTO warehouse_stocks (id, warehouse_id, product_id, quantity, updated_at) SELECT 'bs-' || i, 'wh-01', 'bp-' || i, i % 40, 1700000000 FROM n;
     ${numbers(count)}
     INSERT INTO barcodes (barcode, variant_id, created_at) SELECT '87' || printf('%011d', i), 'bp-' || i, 1700000000 FROM n;
     COMMIT;`,
  );
}

export function seedInvoicesSql(host: PageHost, count: number): void {
  run(
    host,
    `BEGIN;
     INSERT INTO accounts (id, account_type, code, name, current_balance, is_active, created_at) VALUES ('acc-bench', 'CUSTOMER', 'C-BENCH', 'Ölçüm Müşterisi', 0, 1, 0);
     ${numbers(count)}
     INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, gross_total, discount_total, taxable_total, tax_total, net_total, status, created_at)
       SELECT 'bi-' || i, CASE i % 2 WHEN 0 THEN 'SALE' ELSE 'PURCHASE' END, 'BF-' || printf('%08d', i), 'acc-bench', 'wh-01',
              1700000000 + i * 60, 12000 + i % 100, 0, 10000 + i % 100, 2000, 12000 + i % 100, 'APPROVED', 1700000000 + i * 60 FROM n;
     COMMIT;`,
  );
}
