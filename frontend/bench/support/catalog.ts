// A benchmark's catalog: `count` products made by `product(i)`, sent to the
// page host's core in chunks of bulk creation.
import { hostCall, type PageHost } from "../../tests/pages/support/page-host";

export async function seedCatalog(host: PageHost, count: number, product: (i: number) => Record<string, unknown>, chunk = 5_000): Promise<void> {
  for (let start = 0; start < count; start += chunk) {
    const products = [];
    for (let i = start; i < Math.min(count, start + chunk); i++) products.push(product(i));
    await hostCall(host, "erp_bulk_create_products", { products });
  }
}
