// What the till sends when a sale completes: the sale record, the receipt
// job, the checks before it (stock, credit limit), the payment QR address
// and the labels printed from the cart. Plain data only.
import type {
  AccountRow,
  BarcodeItem,
  CartLineInput,
  CartTotals,
  LabelData,
  PaymentMethod,
  ProductListRow,
  ReceiptPrintJob,
  SaleRecord,
} from "../../bridge";
import { MAKER_WEB_ORIGIN } from "../../config";
import { PAYMENT_METHODS } from "../../generated/paymentMethods";
import { hoursMinutes, turkishDate } from "../../lib/dates";
import { kurusPointText } from "../../lib/money";
import type { StoreSettings } from "../../services/storeSettings";
import { cashierCaption } from "../../lib/registerCode";
import { FALLBACK_STORE_NAME, roundDiv } from "./cart";

export const DEFAULT_RECEIPT_TITLE = "PERAKENDE SATIŞ FİŞİ";

// The label of a sale shown outside the desktop program, where nothing is
// recorded and no number is drawn.
export function fallbackReceiptNo(nowSeconds: number): string {
  return `REC-${nowSeconds}`;
}

// The sale a record_sale answer stands for: the record as the core stored it.
export function recordedSaleOf(event: { payload: string } | null | undefined): SaleRecord | null {
  if (!event || typeof event.payload !== "string") return null;
  try {
    const v: unknown = JSON.parse(event.payload);
    return v !== null && typeof v === "object" && typeof (v as SaleRecord).id === "string" ? (v as SaleRecord) : null;
  } catch {
    return null;
  }
}

// Whether the stored sale is the record just sent, or one recorded earlier
// under the same id with other content (the answer of an earlier call was
// lost, and the cashier changed the payment meanwhile).
export function sameSaleContent(stored: SaleRecord, sent: SaleRecord): boolean {
  if (
    stored.receipt_no !== sent.receipt_no ||
    stored.payment_method !== sent.payment_method ||
    (stored.account_id ?? null) !== (sent.account_id ?? null) ||
    stored.total_gross !== sent.total_gross ||
    stored.total_discount !== sent.total_discount ||
    stored.total_vat !== sent.total_vat ||
    stored.items.length !== sent.items.length
  ) {
    return false;
  }
  return stored.items.every((it, k) => {
    const o = sent.items[k]!;
    return it.variant_id === o.variant_id && it.barcode === o.barcode && it.quantity === o.quantity && it.unit_price === o.unit_price;
  });
}

// The words of each method, from the ledger's table of payment methods.
const METHOD_WORDS: ReadonlyMap<string, string> = new Map(PAYMENT_METHODS.map((m) => [m.code, m.words]));

export const methodWords = (method: string): string => METHOD_WORDS.get(method) ?? method;

// A core refusal as the cashier reads it: without the marker the core puts in
// front of a credit-limit refusal for the page to recognise it.
export const LIMIT_MARKER = "LIMIT_EXCEEDED:";
// A sale the core refused for the till's clock is told with the clock the
// till itself reads, so that the cashier sees at once which is wrong.
export const CLOCK_REFUSAL = "Kasa saati hatalı görünüyor";
export function cashierText(text: string, now: Date = new Date()): string {
  const plain = text.replace(/LIMIT_EXCEEDED:\s*/g, "").trim();
  return plain.includes(CLOCK_REFUSAL) ? `${plain} Kasanın saati: ${turkishDate(now)} ${hoursMinutes(now)}.` : plain;
}
export const isLimitRefusal = (text: string): boolean => text.includes(LIMIT_MARKER);
// The core adds this to a limit refusal when a manager's PIN is configured
// and could let the sale through.
export const PIN_OFFER = "yönetici PIN kodu gereklidir";
export const pinOffered = (text: string): boolean => text.includes(PIN_OFFER);

// VAT inside a VAT-inclusive amount: amount − round(amount ÷ (1 + rate)).
function vatOf(gross: number, rate: number): number {
  return Math.max(0, gross - roundDiv(gross * 10000, 10000 + rate));
}

export function buildSaleRecord(input: {
  unique: string;
  receiptNo: string;
  method: PaymentMethod;
  accountId: string | null;
  nowSeconds: number;
  lines: readonly CartLineInput[];
  totals: CartTotals;
}): SaleRecord {
  const { lines, totals } = input;
  return {
    id: `sale-${input.unique}`,
    receipt_no: input.receiptNo,
    total_gross: totals.gross_total,
    total_vat: totals.tax_total,
    total_discount: totals.total_discount,
    payment_method: input.method,
    account_id: input.accountId,
    created_at: input.nowSeconds,
    items: lines.map((l, k) => {
      const gross = l.unit_price * l.quantity;
      const t = totals.lines[k];
      return {
        id: `item-${input.unique}-${k}`,
        variant_id: l.variant_id,
        barcode: l.sku,
        item_name: l.product_name,
        quantity: l.quantity,
        unit_price: l.unit_price,
        vat_rate: l.tax_rate,
        vat_amount: t ? t.tax_amount : vatOf(gross, l.tax_rate),
        line_total: t ? t.net_amount : gross,
      };
    }),
  };
}

const orNull = (s: string | null | undefined) => (s ? s : null);

export function buildReceiptJob(input: {
  settings: StoreSettings;
  receiptNo: string;
  method: PaymentMethod;
  customer: AccountRow | null;
  lines: readonly CartLineInput[];
  totals: CartTotals;
}): ReceiptPrintJob {
  const { settings: s, totals } = input;
  const base = s.receiptTitle || DEFAULT_RECEIPT_TITLE;
  const title = input.customer?.name ? `${base} (${input.method} - ${input.customer.name})` : `${base} (${input.method})`;
  return {
    target: { type: "usb", config: { printer_name: s.printerName } },
    store_name: s.storeName || FALLBACK_STORE_NAME,
    title,
    receipt_no: input.receiptNo,
    cashier: cashierCaption(s.registerCode),
    items: input.lines.map((l) => ({
      name: l.product_name,
      quantity: l.quantity,
      unit_price_kurus: l.unit_price,
      total_kurus: l.unit_price * l.quantity,
      vat_rate: l.tax_rate,
    })),
    gross_total_kurus: totals.gross_total,
    discount_total_kurus: totals.total_discount,
    vat_total_kurus: totals.tax_total,
    net_total_kurus: totals.net_total,
    vat_breakdown: totals.tax_groups.map((g) => ({
      rate_percent: g.tax_rate_percent,
      taxable_kurus: g.taxable_amount,
      tax_kurus: g.tax_amount,
    })),
    cut_paper: s.autoCutReceipt,
    open_drawer: input.method === "CASH" && s.drawerKickEnabled === true,
    header_note: orNull(s.receiptHeaderNote),
    footer_note: orNull(s.receiptFooterNote),
    address: orNull(s.address),
    phone: orNull(s.phone),
    tax_id: orNull(s.taxNumber),
  };
}

export interface Shortfall {
  name: string;
  quantity: number;
  stock: number;
  remaining: number;
}

export interface StockGroup {
  name: string;
  quantity: number;
  variant: string;
  sku: string;
}

// Cart lines grouped by variant (by sku when the variant is empty), in the
// order they entered the cart, with their summed quantity.
export function stockGroups(lines: readonly CartLineInput[]): StockGroup[] {
  const groups = new Map<string, StockGroup>();
  for (const l of lines) {
    const key = l.variant_id !== "" ? `v:${l.variant_id}` : `s:${l.sku}`;
    const g = groups.get(key);
    if (g) g.quantity += l.quantity;
    else groups.set(key, { name: l.product_name, quantity: l.quantity, variant: l.variant_id, sku: l.sku });
  }
  return [...groups.values()];
}

// The stock the core's item answers for a group, or null when the item is
// not the group's own (another variant answered the code, or none did).
export function itemStock(group: StockGroup, item: BarcodeItem | null): number | null {
  if (!item) return null;
  if (group.variant !== "" ? item.variant_id !== group.variant : item.sku !== group.sku) return null;
  return Number(item.stock_quantity) || 0;
}

// The stock of a group in a product list: the product with the variant's
// id, else the one with the sku as its code, else 0.
export function listedStock(group: StockGroup, products: readonly ProductListRow[]): number {
  const p = products.find((x) => x.id === group.variant) ?? products.find((x) => x.code === group.sku);
  return p ? Number(p.total_stock) || 0 : 0;
}

// The groups whose stock (by position) would fall below 0.
export function shortfallsOf(groups: readonly StockGroup[], stocks: readonly number[]): Shortfall[] {
  const out: Shortfall[] = [];
  groups.forEach((g, i) => {
    const stock = stocks[i] ?? 0;
    if (stock - g.quantity < 0) out.push({ name: g.name, quantity: g.quantity, stock, remaining: stock - g.quantity });
  });
  return out;
}

// The shortfalls of a cart against a product list (the page outside the
// desktop program, or where the core cannot answer).
export function stockShortfalls(lines: readonly CartLineInput[], products: readonly ProductListRow[]): Shortfall[] {
  const groups = stockGroups(lines);
  return shortfallsOf(
    groups,
    groups.map((g) => listedStock(g, products)),
  );
}

// The transfer QR of the payment dialog.
export function fastPayUrl(netKurus: number, nowMs = Date.now(), origin = MAKER_WEB_ORIGIN): string {
  const ref = String(nowMs).slice(-6);
  return `${origin}/fast-pay?tutar=${kurusPointText(netKurus)}&para=TRY&ref=POS-${ref}`;
}

function attribute(attrs: Record<string, unknown>, ...keys: string[]): string {
  for (const k of keys) {
    const v = attrs[k];
    if (typeof v === "string" && v.trim() !== "") return v;
  }
  return "";
}

function readAttributes(text: string | undefined): Record<string, unknown> {
  if (!text) return {};
  try {
    const v: unknown = JSON.parse(text);
    return v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

// One label per cart line, from what the catalog holds for the line's code:
// its own barcode, model, colour and size. A line the catalog no longer
// knows keeps its code as the barcode and the part of it before the first
// "-" as the model.
export function labelFor(line: CartLineInput, item: BarcodeItem | null): LabelData {
  const attrs = readAttributes(item?.attribute_values);
  const head = line.sku.split("-")[0] ?? "";
  return {
    product_name: line.product_name,
    model_code: item?.model_code || head || "MDL-2026",
    color: attribute(attrs, "Renk", "color"),
    size: attribute(attrs, "Beden", "size"),
    price_tl: kurusPointText(line.unit_price),
    barcode: item?.barcode || line.sku,
    quantity: line.quantity,
  };
}
