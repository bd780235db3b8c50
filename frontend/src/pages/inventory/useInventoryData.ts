// What the inventory page shows, loaded the one way pages load: the active
// products of the chosen warehouse (or all of them), category and search
// read from the core a page at a time as the table's window needs them; a
// saved product's row read alone and put in its place; the cards' figures
// (the shop's stock figures as the core keeps them) and each category's
// count, read once the first page is drawn and again after a change; and
// the reference lists (categories, units, warehouses), read once and again
// only when one of them changes.
import { useCallback, useEffect, useState } from "react";
import { type CategoryRow, commands, isDesktopShell, type ProductListRow, type UnitRow, type UpdateProductPayload, type WarehouseRow } from "../../bridge";
import { useLoaded } from "../../components/loaded";
import { useSettledText } from "../../components/settledText";
import { type PageAnswer, usePagedRows } from "../../components/table/usePagedRows";
import { ALL, type InventorySummary, SEARCH_COUNT_CAP } from "./inventoryLogic";

export interface InventoryRefs {
  categories: CategoryRow[];
  units: UnitRow[];
  warehouses: WarehouseRow[];
}

const NO_REFS: InventoryRefs = { categories: [], units: [], warehouses: [] };
const NO_PAGE: PageAnswer<ProductListRow, null> = { total: 0, rows: [], summary: null };
export const NO_SUMMARY: InventorySummary = { count: 0, totalStock: 0, critical: 0, costKurus: 0 };
const NO_COUNTS: ReadonlyMap<string, number> = new Map();

// The list's scope as the core's page command takes it.
const scopeOf = (warehouseFilter: string, categoryFilter = ALL, search = "") => {
  const typed = search.trim();
  return {
    includeInactive: false,
    ...(warehouseFilter === ALL ? {} : { warehouseId: warehouseFilter }),
    ...(categoryFilter === ALL ? {} : { categoryId: categoryFilter }),
    ...(typed === "" ? {} : { search: typed }),
  };
};

export function useInventoryData(warehouseFilter: string, categoryFilter: string, typed: string) {
  // The list follows the search box once its typing pauses; a search's
  // matches are counted up to the cap (the page says "N+" past it).
  const search = useSettledText(typed);
  const fetchPage = useCallback(
    async (offset: number, limit: number): Promise<PageAnswer<ProductListRow, null>> => {
      if (!isDesktopShell()) return NO_PAGE;
      const scope = scopeOf(warehouseFilter, categoryFilter, search);
      const page = await commands.erpListProductsPage({ ...scope, ...(scope.search ? { countCap: SEARCH_COUNT_CAP } : {}), limit, offset });
      return { total: page.total, rows: page.rows, summary: null };
    },
    [warehouseFilter, categoryFilter, search],
  );
  const products = usePagedRows(fetchPage);
  const loadRefs = useCallback(async (): Promise<InventoryRefs> => {
    if (!isDesktopShell()) return NO_REFS;
    const [categories, units, warehouses] = await Promise.all([commands.erpListCategories(), commands.erpListUnits(), commands.erpListWarehouses()]);
    return { categories, units, warehouses };
  }, []);
  const refs = useLoaded(loadRefs, NO_REFS);

  // The figures beside the list wait for its first page, so that the rows
  // come first.
  const [listShown, setListShown] = useState(false);
  useEffect(() => {
    if (products.ready) setListShown(true);
  }, [products.ready]);
  // The cards: the shop's active products, their stock (variants' pieces
  // with it), the critical ones and the stock's cost, as the dashboard has
  // them (the core keeps them, so no product is read for them).
  const loadSummary = useCallback(async (): Promise<InventorySummary> => {
    if (!listShown || !isDesktopShell()) return NO_SUMMARY;
    const m = await commands.erpGetDashboardMetrics();
    return { count: m.total_products, totalStock: m.total_stock_quantity, critical: m.critical_stock_count, costKurus: m.total_stock_cost_kurus };
  }, [listShown]);
  const summary = useLoaded(loadSummary, NO_SUMMARY);
  // Each category's active products, counted by the core.
  const { categories } = refs.data;
  const loadCounts = useCallback(async (): Promise<ReadonlyMap<string, number>> => {
    if (!listShown || !isDesktopShell() || categories.length === 0) return NO_COUNTS;
    const totals = await Promise.all(
      categories.map((c) => commands.erpListProductsPage({ ...scopeOf(ALL, c.id), limit: 0, offset: 0 }).then((p) => [c.id, p.total] as const)),
    );
    return new Map(totals);
  }, [listShown, categories]);
  const counts = useLoaded(loadCounts, NO_COUNTS);

  // After a change: the pages already read, and the figures beside them.
  const { reload: reloadRows, patch } = products;
  const { reload: reloadSummary } = summary;
  const { reload: reloadCounts } = counts;
  const reload = useCallback(async (): Promise<boolean> => {
    const [rows] = await Promise.all([reloadRows(), reloadSummary(), reloadCounts()]);
    return rows;
  }, [reloadRows, reloadSummary, reloadCounts]);

  // The saved product's row, found by its code among a page of the core's
  // list, replaces its old row; a new one goes first (the list is newest
  // first) unless a search or a category narrows the list, which then has
  // its pages read again, as it has when the row is not found.
  const filtered = search.trim() !== "" || categoryFilter !== ALL;
  const { insertFirst, loaded } = products;
  const refreshProduct = useCallback(
    async (id: string, code: string): Promise<boolean> => {
      if (!isDesktopShell()) return true;
      void reloadSummary();
      void reloadCounts();
      try {
        const page = await commands.erpListProductsPage({ ...scopeOf(warehouseFilter), search: code, limit: 50, offset: 0 });
        const row = page.rows.find((r) => r.id === id);
        if (!row) return reloadRows();
        if (loaded().some((r) => r.id === id)) patch((r) => (r.id === id ? row : r));
        else if (!filtered) insertFirst(row);
        else return reloadRows();
        return true;
      } catch {
        return reloadRows();
      }
    },
    [warehouseFilter, filtered, patch, insertFirst, loaded, reloadRows, reloadSummary, reloadCounts],
  );
  // The search the list is read for (the box's text once its typing paused).
  const searched = search.trim();
  return { products, refs, summary, counts, filtered, searched, reload, refreshProduct };
}

// The whole list of one scope (the chosen warehouse's figures, or the sums),
// for the tools that work over every product (the bulk stock entry, the
// transfer's product choice): read when such a tool opens, never for the
// page's first paint.
export function useWholeList(warehouseFilter: string) {
  const load = useCallback(
    async (): Promise<ProductListRow[]> => (isDesktopShell() ? commands.erpListProducts(scopeOf(warehouseFilter)) : []),
    [warehouseFilter],
  );
  return useLoaded(load, [] as ProductListRow[]);
}

// Whether a category or a warehouse of that name, one that was not among
// `before`, is now in the core: how an addition whose answer was lost is
// found again.
export const categoryAdded = async (name: string, before: ReadonlySet<string>) =>
  (await commands.erpListCategories()).some((c) => !before.has(c.id) && c.name === name);
// The product a new-product form made, when its answer was lost: the card of
// the code and name made since `since` (seconds).
export const productAdded = async (code: string, name: string, since: number): Promise<string | null> =>
  (await commands.erpListProductsPage({ search: code, limit: 50, offset: 0 })).rows.find(
    (r) => r.code === code && r.name === name && (r.created_at ?? 0) >= since,
  )?.id ?? null;
// Whether an edit whose answer was lost is in the core: the card holds the
// fields it sent.
export const productSaved = async (p: UpdateProductPayload): Promise<boolean> => {
  const row = (await commands.erpListProductsPage({ search: p.code, limit: 50, offset: 0, includeInactive: true })).rows.find((r) => r.id === p.id);
  return (
    row !== undefined &&
    row.code === p.code &&
    row.name === p.name &&
    row.sale_price === p.sale_price &&
    (row.purchase_price ?? 0) === p.purchase_price &&
    row.vat_rate === p.vat_rate &&
    (row.min_stock_level ?? 0) === p.min_stock_level
  );
};
export const warehouseAdded = async (name: string, before: ReadonlySet<string>) =>
  (await commands.erpListWarehouses()).some((w) => !before.has(w.id) && w.name === name);
