// What the inventory page shows, loaded the one way pages load: the active
// products (for the chosen warehouse, or all of them), a saved product's row
// read alone and put in its place, and the reference lists (categories,
// units, warehouses) read once and again only when one of them changes.
import { useCallback } from "react";
import { type CategoryRow, commands, isDesktopShell, type ProductListRow, type UnitRow, type WarehouseRow } from "../../bridge";
import { useLoaded } from "../../components/loaded";
import { ALL } from "./inventoryLogic";

export interface InventoryRefs {
  categories: CategoryRow[];
  units: UnitRow[];
  warehouses: WarehouseRow[];
}

const NO_REFS: InventoryRefs = { categories: [], units: [], warehouses: [] };
const NO_PRODUCTS: ProductListRow[] = [];

export function useInventoryData(warehouseFilter: string) {
  const loadProducts = useCallback(
    async (): Promise<ProductListRow[]> =>
      isDesktopShell()
        ? commands.erpListProducts(warehouseFilter === ALL ? { includeInactive: false } : { includeInactive: false, warehouseId: warehouseFilter })
        : NO_PRODUCTS,
    [warehouseFilter],
  );
  const loadRefs = useCallback(async (): Promise<InventoryRefs> => {
    if (!isDesktopShell()) return NO_REFS;
    const [categories, units, warehouses] = await Promise.all([commands.erpListCategories(), commands.erpListUnits(), commands.erpListWarehouses()]);
    return { categories, units, warehouses };
  }, []);
  const products = useLoaded(loadProducts, NO_PRODUCTS);
  const refs = useLoaded(loadRefs, NO_REFS);
  // The saved product's row, found by its code among a page of the core's
  // list, replaces its old row (a new one goes first, as the list is newest
  // first); without it the list is read again.
  const { update, reload } = products;
  const refreshProduct = useCallback(
    async (id: string, code: string): Promise<boolean> => {
      if (!isDesktopShell()) return true;
      try {
        const page = await commands.erpListProductsPage({
          includeInactive: false,
          ...(warehouseFilter === ALL ? {} : { warehouseId: warehouseFilter }),
          search: code,
          limit: 50,
          offset: 0,
        });
        const row = page.rows.find((r) => r.id === id);
        if (!row) return reload();
        update((list) => (list.some((r) => r.id === id) ? list.map((r) => (r.id === id ? row : r)) : [row, ...list]));
        return true;
      } catch {
        return reload();
      }
    },
    [warehouseFilter, update, reload],
  );
  return { products, refs, refreshProduct };
}

// Whether a category or a warehouse of that name, one that was not among
// `before`, is now in the core: how an addition whose answer was lost is
// found again.
export const categoryAdded = async (name: string, before: ReadonlySet<string>) =>
  (await commands.erpListCategories()).some((c) => !before.has(c.id) && c.name === name);
export const warehouseAdded = async (name: string, before: ReadonlySet<string>) =>
  (await commands.erpListWarehouses()).some((w) => !before.has(w.id) && w.name === name);
