// The stock tools' pure parts: the transfer list, the warehouses a dialog
// starts on, the count's difference and the rows a bulk entry sends.
import type { ProductListRow, StockQuantity, WarehouseRow, WarehouseStockRow } from "../../bridge";
import { holdsKey, searchKey } from "../../lib/turkish";
import { decimalText } from "../../lib/numbers";
import { quantityText } from "./inventoryLogic";

export const MIN_TRANSFER_QUANTITY = 0.001;

// The default warehouse: the first marked default, else the first one.
export function defaultWarehouseId(warehouses: readonly WarehouseRow[]): string {
  return (warehouses.find((w) => w.is_default) ?? warehouses[0])?.id ?? "";
}

// The first warehouse other than `source`, else the second, else the first.
export function otherWarehouseId(warehouses: readonly WarehouseRow[], source: string): string {
  return (warehouses.find((w) => w.id !== source) ?? warehouses[1] ?? warehouses[0])?.id ?? "";
}

export function warehouseName(warehouses: readonly WarehouseRow[], id: string): string | undefined {
  return warehouses.find((w) => w.id === id)?.name;
}

export interface TransferItem {
  productId: string;
  code: string;
  name: string;
  unit: string;
  sourceStock: number;
  quantity: number;
}

export type StockMap = ReadonlyMap<string, number>;

export const stockMap = (rows: readonly WarehouseStockRow[]): Map<string, number> =>
  new Map(rows.map((r) => [r.product_id, r.quantity]));

export const clampTransferQuantity = (n: number) =>
  Number.isFinite(n) && n > MIN_TRANSFER_QUANTITY ? n : MIN_TRANSFER_QUANTITY;

// The source stock of a product not yet loaded from the source: its list figure.
export const sourceStockOf = (map: StockMap, p: ProductListRow) => map.get(p.id) ?? p.total_stock;

export function addToTransfer(list: readonly TransferItem[], p: ProductListRow, map: StockMap): TransferItem[] {
  if (list.some((i) => i.productId === p.id)) {
    return list.map((i) => (i.productId === p.id ? { ...i, quantity: clampTransferQuantity(i.quantity + 1) } : i));
  }
  return [
    ...list,
    { productId: p.id, code: p.code, name: p.name, unit: p.unit_code || "Adet", sourceStock: sourceStockOf(map, p), quantity: 1 },
  ];
}

export const setTransferQuantity = (list: readonly TransferItem[], id: string, quantity: number): TransferItem[] =>
  list.map((i) => (i.productId === id ? { ...i, quantity: clampTransferQuantity(quantity) } : i));

// "-" never goes below 1 (a quantity of 0.5 becomes 1).
export const decreasedQuantity = (q: number) => Math.max(1, q - 1);

// After the source's rows arrive: a product the source holds no row for has 0 there.
export const withSourceStock = (list: readonly TransferItem[], map: StockMap): TransferItem[] =>
  list.map((i) => ({ ...i, sourceStock: map.get(i.productId) ?? 0 }));

export const transferItems = (list: readonly TransferItem[]): StockQuantity[] =>
  list.filter((i) => i.quantity > 0).map((i) => ({ product_id: i.productId, quantity: i.quantity }));

// The first eight loaded products whose name, code or barcode holds the text.
export function transferMatches(products: readonly ProductListRow[], text: string): ProductListRow[] {
  const q = searchKey(text);
  if (q === "") return [];
  const out: ProductListRow[] = [];
  for (const p of products) {
    if (holdsKey(q, p.name, p.code, p.barcode)) {
      out.push(p);
      if (out.length === 8) break;
    }
  }
  return out;
}

// "+2", "+0", "-1,5".
export const signedQuantity = (n: number) => (n >= 0 ? `+${quantityText(n)}` : quantityText(n));

export function differenceText(counted: number, expected: number, unit: string): string {
  const d = counted - expected;
  const word = d > 0 ? " (Sayım Fazlası)" : d < 0 ? " (Fire / Sayım Eksiği)" : " (Fark Yok)";
  return `${signedQuantity(d)} ${unit}${word}`;
}

// The rows a bulk stock entry sends: only those whose new quantity differs
// from the warehouse's own figure, in list order.
export function changedStocks(
  products: readonly ProductListRow[],
  entered: StockMap,
  current: StockMap,
): StockQuantity[] {
  const out: StockQuantity[] = [];
  for (const p of products) {
    const next = entered.get(p.id);
    if (next === undefined) continue;
    if (next !== (current.get(p.id) ?? 0)) out.push({ product_id: p.id, quantity: next });
  }
  return out;
}

// Every loaded product's entry raised by `step` (a missing entry counts as 0).
export function raiseAll(products: readonly ProductListRow[], entered: StockMap, step: number): Map<string, number> {
  const out = new Map(entered);
  for (const p of products) out.set(p.id, (out.get(p.id) ?? 0) + step);
  return out;
}

// The entry each product starts from: its figure in the warehouse.
export function startingStocks(products: readonly ProductListRow[], current: StockMap): Map<string, number> {
  return new Map(products.map((p) => [p.id, current.get(p.id) ?? 0]));
}

// The products whose typed quantity is no number, after one field's change
// (the same set when nothing changed, so that nothing is drawn again).
export function markedUnreadable(set: ReadonlySet<string>, id: string, unreadable: boolean): ReadonlySet<string> {
  if (set.has(id) === unreadable) return set;
  const next = new Set(set);
  if (unreadable) next.add(id);
  else next.delete(id);
  return next;
}

// A quantity as a refusal writes it: "2,00", "12,50", "12,125".
export const refusalQuantity = (n: number) => decimalText(n, 3, 2);

// The items the source holds too little of, each told by its name:
// "Transfer Ceketi (Mevcut: 5,00, İstenen: 20,00)"; none when all fit.
export function shortItems(list: readonly TransferItem[], source: StockMap): string[] {
  return list
    .filter((i) => i.quantity > (source.get(i.productId) ?? 0) + 1e-9)
    .map((i) => `${i.name} (Mevcut: ${refusalQuantity(source.get(i.productId) ?? 0)}, İstenen: ${refusalQuantity(i.quantity)})`);
}

// Whether a transfer whose answer was lost went through: every item left
// the source and reached the target by its quantity, from the figures read
// just before it was sent.
export function transferLanded(
  list: readonly TransferItem[],
  before: { source: StockMap; target: StockMap },
  after: { source: StockMap; target: StockMap },
): boolean {
  const near = (a: number, b: number) => Math.abs(a - b) < 1e-6;
  return list.every(
    (i) =>
      near((before.source.get(i.productId) ?? 0) - i.quantity, after.source.get(i.productId) ?? 0) &&
      near((before.target.get(i.productId) ?? 0) + i.quantity, after.target.get(i.productId) ?? 0),
  );
}

export interface TransferRequest {
  from: string;
  to: string;
  items: TransferItem[];
  notes: string;
}

// What stops a transfer before anything is sent, as a notice's title and text.
export function transferProblem({ from, to, items }: TransferRequest): { title: string; text: string } | null {
  if (from === "" || to === "") return { title: "Eksik Alan", text: "Lütfen çıkış ve varış depolarını seçin." };
  if (from === to) return { title: "Hatalı Depo Seçimi", text: "Çıkış deposu ile varış deposu aynı olamaz." };
  if (items.length === 0) return { title: "Ürün Listesi Boş", text: "Lütfen transfer edilecek en az bir ürün ekleyin." };
  return null;
}
