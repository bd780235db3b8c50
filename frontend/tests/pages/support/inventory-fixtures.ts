// The inventory page's core answers for the bridge fake: two products, two
// categories, two units and two warehouses.
import type { FakeAnswer } from "./bridge-fake";
import { ZERO_METRICS } from "../../../src/pages/reports/reportLogic";
import { productRow } from "./products";

// The one product row (prod-1, URN-1001, 8690000000011 at %10) as the list shows it.
export const SHIRT = productRow({
  product_type: "SIMPLE",
  name: "Slim Fit Gömlek",
  category_id: "cat-1",
  category_name: "Giyim",
  unit_id: "unit-adet",
  unit_code: "ADET",
  purchase_price: 15000,
  sale_price: 29990,
  min_stock_level: 2,
  has_variants: false,
  total_stock: 12,
});
export const BELT = {
  ...SHIRT,
  id: "prod-2",
  code: "KMR-7",
  name: "Deri Kemer",
  category_id: null,
  category_name: null,
  unit_code: null,
  total_stock: 0,
  min_stock_level: 0,
  barcode: null,
};
export const CATEGORIES = [
  { id: "cat-1", name: "Giyim", parent_id: null },
  { id: "cat-2", name: "Aksesuar", parent_id: null },
];
export const UNITS = [
  { id: "unit-adet", name: "Adet", code: "ADET" },
  { id: "unit-kg", name: "Kilogram", code: "KG" },
];
export const WAREHOUSES = [
  { id: "wh-01", branch_id: "branch-01", code: "D-01", name: "Ana Depo", is_default: true, is_active: true },
  { id: "wh-02", branch_id: "branch-01", code: "D-02", name: "Mağaza Rafı", is_default: false, is_active: true },
];

export function dashboardMetrics(figures: Partial<Record<string, number>> = {}) {
  return { ...ZERO_METRICS, ...figures };
}

export function inventoryFixtures(extra: Record<string, FakeAnswer> = {}): Record<string, FakeAnswer> {
  return {
    erp_list_products: { ok: [SHIRT, BELT] },
    // The shop's stock figures as the core keeps them (those of the two products).
    erp_get_dashboard_metrics: { ok: dashboardMetrics({ total_products: 2, total_stock_quantity: 12, critical_stock_count: 0, total_stock_cost_kurus: 180000 }) },
    erp_list_categories: { ok: CATEGORIES },
    erp_list_units: { ok: UNITS },
    erp_list_warehouses: { ok: WAREHOUSES },
    erp_generate_barcode: { ok: "8691700000005" },
    erp_list_product_barcodes: { byArg: "productId", answers: { "prod-1": { ok: ["8690000000011", "8690000000028"] } }, otherwise: { ok: [] } },
    erp_create_product: { ok: "prod-new" },
    erp_update_product: { ok: null },
    erp_delete_product: { ok: null },
    erp_product_has_history: { ok: true },
    erp_bulk_delete_products: { ok: 2 },
    erp_create_category: { ok: { id: "cat-3", name: "Ayakkabı", parent_id: null } },
    erp_delete_category: { ok: null },
    // No barcode of an import is taken unless a test says so.
    lookup_barcode: { ok: null },
    ...extra,
  };
}
