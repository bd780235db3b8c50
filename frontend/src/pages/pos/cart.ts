// The till's cart as plain data: making and merging lines, the totals the
// page computes itself when the core cannot, and the snapshot for the
// customer display. No React and no commands here.
import type {
  BarcodeItem,
  CartLineInput,
  CartLineTotals,
  CartTotals,
  CustomerCartItem,
  CustomerCartPayload,
  ProductListRow,
} from "../../bridge";
import { liraToKurus } from "../../lib/money";
import { cashierCaption, DEFAULT_REGISTER_CODE } from "../../lib/registerCode";
import { parseDecimal } from "../../lib/numbers";

export const FALLBACK_STORE_NAME = "PELVARO";

// round(a ÷ b) half up, for a ≥ 0 and b > 0, exact at any size.
export function roundDiv(a: number, b: number): number {
  if (b <= 0 || a <= 0) return 0;
  if (a <= Number.MAX_SAFE_INTEGER / 2) return Math.floor((2 * a + b) / (2 * b));
  const A = BigInt(Math.round(a));
  const B = BigInt(Math.round(b));
  return Number((2n * A + B) / (2n * B));
}

function randomBase36(n: number): string {
  let s = "";
  while (s.length < n) s += Math.random().toString(36).slice(2);
  return s.slice(0, n);
}

// "L-" and the clock in milliseconds; a clash with a line already in the cart
// gets the product-list form's random tail, so two lines never share an id.
export function scanLineId(lines: readonly CartLineInput[], now = Date.now()): string {
  const id = `L-${now}`;
  return lines.some((l) => l.line_id === id) ? `${id}-${randomBase36(4)}` : id;
}

export function productLineId(now = Date.now()): string {
  return `L-${now}-${randomBase36(4)}`;
}

export function lineFromLookup(item: BarcodeItem, lineId: string): CartLineInput {
  return {
    line_id: lineId,
    variant_id: item.variant_id,
    sku: item.sku,
    product_name: item.product_name,
    unit_price: item.sale_price,
    quantity: 1,
    tax_rate: item.tax_rate,
    line_discount: 0,
  };
}

export function lineFromProduct(product: ProductListRow, lineId: string): CartLineInput {
  return {
    line_id: lineId,
    variant_id: product.id,
    sku: product.code,
    product_name: product.name,
    unit_price: product.sale_price,
    quantity: 1,
    tax_rate: product.vat_rate,
    line_discount: 0,
  };
}

export interface Added {
  lines: CartLineInput[];
  index: number;
}

// One more of the line that matches, or the new line at the end; either way
// the answer names the line to select.
export function addOrIncrement(
  lines: readonly CartLineInput[],
  matches: (line: CartLineInput) => boolean,
  make: () => CartLineInput,
): Added {
  const at = lines.findIndex(matches);
  if (at >= 0) {
    const next = lines.slice();
    const line = next[at]!;
    next[at] = { ...line, quantity: line.quantity + 1 };
    return { lines: next, index: at };
  }
  return { lines: [...lines, make()], index: lines.length };
}

export const sameSku = (sku: string) => (l: CartLineInput) => l.sku === sku;
export const sameProduct = (p: ProductListRow) => (l: CartLineInput) => l.sku === p.code || l.variant_id === p.id;

export function cartGross(lines: readonly CartLineInput[]): number {
  let g = 0;
  for (const l of lines) g += l.unit_price * l.quantity;
  return g;
}

// The receipt-level discount in kuruş for a lira figure: negative or
// unreadable is 0.
export function discountKurus(discountTl: number): number {
  return Math.max(0, liraToKurus(discountTl));
}

// D = min(G, max(0, round(discount × 100))).
export function cappedDiscountKurus(lines: readonly CartLineInput[], discountTl: number): number {
  return Math.min(cartGross(lines), discountKurus(discountTl));
}

// The totals without the core: the cart-wide discount shared out line by
// line (each share rounded on its own), VAT taken out of the VAT-inclusive
// net, no VAT groups.
export function localTotals(lines: readonly CartLineInput[], discount: number): CartTotals {
  const G = cartGross(lines);
  const D = Math.min(G, Math.max(0, discount));
  let taxTotal = 0;
  const out: CartLineTotals[] = lines.map((l) => {
    const gross = l.unit_price * l.quantity;
    const share = G > 0 ? roundDiv(gross * D, G) : 0;
    const net = Math.max(0, gross - l.line_discount - share);
    const taxable = roundDiv(net * 10000, 10000 + l.tax_rate);
    const tax = Math.max(0, net - taxable);
    taxTotal += tax;
    return {
      line_id: l.line_id,
      product_name: l.product_name,
      unit_price: l.unit_price,
      quantity: l.quantity,
      gross_amount: gross,
      line_discount: l.line_discount,
      proportional_discount: share,
      total_discount: l.line_discount + share,
      net_amount: net,
      tax_rate: l.tax_rate,
      taxable_amount: taxable,
      tax_amount: tax,
    };
  });
  const net = Math.max(0, G - D);
  return {
    gross_total: G,
    line_discounts_total: 0,
    global_discount: D,
    total_discount: D,
    net_total: net,
    tax_total: taxTotal,
    tax_exclusive_total: Math.max(0, net - taxTotal),
    tax_groups: [],
    lines: out,
  };
}

// The discount field's entry: a decimal lira figure, 0 when unreadable or
// negative, no more than the gross amount of the totals shown (no cap
// without totals).
export function readDiscountEntry(text: string, totals: CartTotals | null): number {
  const value = parseDecimal(text);
  let tl = value !== null && value > 0 ? value : 0;
  if (totals) tl = Math.min(tl, totals.gross_total / 100);
  return tl;
}

function customerItem(l: CartLineInput): CustomerCartItem {
  return {
    line_id: l.line_id,
    sku: l.sku,
    product_name: l.product_name,
    quantity: l.quantity,
    unit_price_kurus: l.unit_price,
    line_total_kurus: l.unit_price * l.quantity,
    tax_rate: l.tax_rate,
    variant_details: l.sku,
  };
}

export function buildSnapshot(input: {
  lines: readonly CartLineInput[];
  totals: CartTotals | null;
  discountTl: number;
  selected: number;
  storeName: string;
  nowSeconds: number;
  registerCode?: string;
}): CustomerCartPayload {
  const { lines, totals } = input;
  const d = discountKurus(input.discountTl);
  const g = cartGross(lines);
  const n = Math.max(0, g - d);
  const selected = lines[input.selected];
  return {
    is_cart_empty: lines.length === 0,
    items: lines.map(customerItem),
    totals: {
      gross_total_kurus: totals ? totals.gross_total : g,
      discount_total_kurus: totals ? totals.total_discount : d,
      vat_total_kurus: totals ? totals.tax_total : roundDiv(n * 10, 110),
      net_total_kurus: totals ? totals.net_total : n,
    },
    last_scanned_item: selected ? customerItem(selected) : null,
    store_name: input.storeName || FALLBACK_STORE_NAME,
    cashier_name: cashierCaption(input.registerCode ?? DEFAULT_REGISTER_CODE),
    timestamp: input.nowSeconds,
  };
}

// What a row of the cart table shows as its amount: the totals line with the
// same id, else unit price × quantity less the line discount.
export function rowTotal(line: CartLineInput, totals: CartTotals | null): { discount: number; net: number } {
  const t = totals?.lines.find((x) => x.line_id === line.line_id);
  if (t) return { discount: t.total_discount, net: t.net_amount };
  return { discount: 0, net: line.unit_price * line.quantity - line.line_discount };
}

// Pieces are whole: a fraction typed for a line is refused, never cut.
export function pieceError(text: string): string | null {
  const n = parseDecimal(text);
  if (n === null || Number.isInteger(n)) return null;
  return `Adet tam sayı olmalıdır: "${text.trim()}" adet satılamaz.`;
}

// A quantity typed into the quantity dialog: whole pieces from 1 to 9999.
export function readQuantity(text: string): number {
  const n = Math.floor(parseDecimal(text) ?? 0);
  if (n < 1) return 1;
  return Math.min(9999, n);
}
