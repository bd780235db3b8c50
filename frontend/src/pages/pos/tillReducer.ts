// The till's one state, shared by the cart and the payment. Its actions are
// the cashier's: scan, add from the list, change a quantity, discount, pay,
// and the answers that come back for them.
import type { AccountRow, BarcodeItem, CartLineInput, CartTotals, PaymentMethod, ProductListRow, ReceiptPrintJob } from "../../bridge";
import { formatKurus, liraToKurus } from "../../lib/money";
import {
  addOrIncrement,
  lineFromLookup,
  lineFromProduct,
  productLineId,
  sameProduct,
  sameSku,
  scanLineId,
} from "./cart";

export type InputMode = "BARCODE" | "MANUAL";

export const BUSY_TEXT = "Tahsilat sürerken sepet değiştirilemez.";
export const QUEUED_TEXT = "Tahsilat sürüyor: okutulan ürün sıraya alındı, ardından sepete eklenecek.";
export const CARRIED_TEXT = "Önceki satış tamamlanırken okutulan ürün yeni sepete eklendi";
export const RETURNED_TEXT = "Tahsilat sırasında okutulan ürün sepete eklendi";
export const REPLACED_TEXT = "Sepet başka bir pencerede değişti; güncel hali yüklendi.";
export const UNCERTAIN_TEXT = "Önceki tahsilatın sonucu bekleniyor: sepet değiştirilemez. Tahsilatı yeniden deneyin.";
export const UNCERTAIN_QUEUED_TEXT = "Önceki tahsilatın sonucu bekleniyor: okutulan ürün ayrı tutuldu.";
export const UNCERTAIN_CARRIED_TEXT = "Sonradan okutulan ürünler yeni sepete alındı";
export const UNCERTAIN_OPEN_TEXT = "Önceki tahsilat kaydedilmemiş; sonradan okutulan ürünler sepete eklendi. Yeni tutarla tahsilatı yeniden başlatın.";

// A scan read while the cart could not take it (a sale completing, the
// payment asking): it waits for the next cart.
export interface QueuedScan {
  item: BarcodeItem;
  now: number;
}

// The id a cart's sale is recorded under: made when the cart gets its first
// line, kept with the draft, freed when the sale is recorded or the cart is
// emptied.
export function newSaleId(nowMs = Date.now()): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === "function") return `sale-${c.randomUUID()}`;
  let tail = "";
  while (tail.length < 12) tail += Math.random().toString(36).slice(2);
  return `sale-${Math.floor(nowMs / 1000)}-${tail.slice(0, 12)}`;
}

export interface TillState {
  lines: CartLineInput[];
  selected: number;
  discountTl: number;
  // Every change of the lines or the discount makes a new revision; totals
  // belong to the revision they were computed for.
  rev: number;
  totals: CartTotals | null;
  totalsRev: number;
  draftRecovered: boolean;
  draftLoaded: boolean;
  mode: InputMode;
  status: string | null;
  customer: AccountRow | null;
  quantityOpen: boolean;
  catalogOpen: boolean;
  searchOpen: boolean;
  paymentOpen: boolean;
  paymentMethod: PaymentMethod;
  customerOpen: boolean;
  // A completion runs (checks and recording): the cart stays as it is.
  completing: boolean;
  // The sale is being recorded: the payment buttons are off.
  processing: boolean;
  // The sale id of a completion whose answer was lost: until the core says
  // whether it is recorded the cart stays as it was sent, and what is
  // scanned meanwhile waits apart.
  uncertainSaleId: string | null;
  // The id this cart's sale is recorded under ("sale-…"); null for an empty cart.
  saleId: string | null;
  // Scans waiting for the next cart.
  queued: QueuedScan[];
  // The core could not price the cart's last change: the totals shown are the
  // last good ones, greyed, and the cart cannot be sold until it is priced.
  totalsError: string | null;
  // The line the quantity dialog was opened for.
  quantityLineId: string | null;
  // A recorded sale whose receipt did not print: told beside the cart, with a
  // reprint, never in the way of the next sale.
  printFailure: { receiptNo: string; error: string; job: ReceiptPrintJob | null } | null;
}

export const initialTill: TillState = {
  lines: [],
  selected: 0,
  discountTl: 0,
  rev: 0,
  totals: null,
  totalsRev: 0,
  draftRecovered: false,
  draftLoaded: false,
  mode: "BARCODE",
  status: null,
  customer: null,
  quantityOpen: false,
  catalogOpen: false,
  searchOpen: false,
  paymentOpen: false,
  paymentMethod: "CARD",
  customerOpen: false,
  completing: false,
  processing: false,
  uncertainSaleId: null,
  saleId: null,
  queued: [],
  totalsError: null,
  quantityLineId: null,
  printFailure: null,
};

export type TillAction =
  | { type: "scanned"; item: BarcodeItem; hardware: boolean; ms: number; now: number }
  | { type: "notFound"; code: string; inShell: boolean }
  | { type: "lookupFailed"; error: string }
  | { type: "addProduct"; product: ProductListRow; now: number }
  | { type: "changeQuantity"; index: number; delta: number }
  | { type: "setQuantity"; quantity: number }
  | { type: "remove"; index: number }
  | { type: "clear" }
  | { type: "discount"; tl: number }
  | { type: "select"; index: number }
  | { type: "navigate"; delta: number }
  | { type: "draftLoaded"; items: CartLineInput[] | null; globalDiscount: number; saleId?: string | null }
  | { type: "draftReplaced"; items: CartLineInput[] | null; globalDiscount: number; saleId: string | null }
  | { type: "totals"; rev: number; totals: CartTotals }
  | { type: "totalsFailed"; rev: number; error: string }
  | { type: "mode"; mode: InputMode }
  | { type: "status"; text: string | null }
  | { type: "searchOpen"; open: boolean }
  | { type: "quantityDialog"; open: boolean }
  | { type: "catalogDialog"; open: boolean }
  | { type: "pay"; method: PaymentMethod }
  | { type: "paymentDialog"; open: boolean }
  | { type: "customerDialog"; open: boolean }
  | { type: "closeDialogs" }
  | { type: "selectCustomer"; customer: AccountRow | null }
  | { type: "completionStarted" }
  | { type: "recording" }
  | { type: "saleRecorded"; receiptNo: string; text?: string }
  | { type: "saleFailed"; error: string }
  | { type: "saleUncertain"; saleId: string }
  | { type: "uncertainCleared" }
  | { type: "completionEnded" }
  | { type: "printFailed"; receiptNo: string; error: string; job: ReceiptPrintJob | null }
  | { type: "printDone" };

// The receipt-level discount is a lira figure given on the lines as they
// stood: when they change it no longer fits them, and it is dropped.
export function discountDroppedText(tl: number): string {
  return `Sepet değişti: ${formatKurus(liraToKurus(tl))} fiş altı iskonto kaldırıldı; gerekiyorsa yeniden girin.`;
}

// A change of the lines (and maybe the discount): a new revision; an empty
// cart has no totals.
function withLines(s: TillState, lines: CartLineInput[], selected: number, extra: Partial<TillState> = {}): TillState {
  const rev = s.rev + 1;
  const empty = lines.length === 0;
  const dropped = s.discountTl > 0 && !("discountTl" in extra) && !empty;
  const next: TillState = {
    ...s,
    ...extra,
    ...(dropped ? { discountTl: 0, status: extra.status ? `${extra.status}. ${discountDroppedText(s.discountTl)}` : discountDroppedText(s.discountTl) } : {}),
    ...(!("discountTl" in extra) && empty ? { discountTl: 0 } : {}),
    lines,
    selected,
    rev,
    totals: empty ? null : s.totals,
    totalsRev: empty ? rev : s.totalsRev,
  };
  if (empty) {
    next.saleId = null;
    next.totalsError = null;
  } else if (!next.saleId) {
    next.saleId = newSaleId();
  }
  return next;
}

// The queued scans added to the lines, in the order they were read.
function withQueued(lines: readonly CartLineInput[], queued: readonly QueuedScan[]): { lines: CartLineInput[]; index: number } {
  let out = lines.slice();
  let index = Math.max(0, out.length - 1);
  for (const q of queued) {
    const added = addOrIncrement(out, sameSku(q.item.sku), () => lineFromLookup(q.item, scanLineId(out, q.now)));
    out = added.lines;
    index = added.index;
  }
  return { lines: out, index };
}

export function tillReducer(s: TillState, a: TillAction): TillState {
  switch (a.type) {
    case "scanned": {
      // Nothing read is thrown away: while the sale completes or the payment
      // asks, the scan waits for the next cart.
      if (s.completing || s.paymentOpen || s.uncertainSaleId) {
        const status = s.uncertainSaleId && !s.completing ? UNCERTAIN_QUEUED_TEXT : QUEUED_TEXT;
        return { ...s, queued: [...s.queued, { item: a.item, now: a.now }], status };
      }
      const { lines, index } = addOrIncrement(s.lines, sameSku(a.item.sku), () =>
        lineFromLookup(a.item, scanLineId(s.lines, a.now)),
      );
      const prefix = a.hardware ? "⚡ Donanım: " : "";
      // A dialog opened for a line stays on that line.
      return withLines(s, lines, s.quantityOpen ? s.selected : index, { status: `${prefix}${a.item.product_name} eklendi (${a.ms} ms)` });
    }
    case "notFound":
      return { ...s, status: `"${a.code}" barkodlu ürün bulunamadı${a.inShell ? "" : "."}` };
    case "lookupFailed":
      return { ...s, status: `Hata: ${a.error}` };
    case "addProduct": {
      if (s.completing) return { ...s, status: BUSY_TEXT };
      if (s.uncertainSaleId) return { ...s, status: UNCERTAIN_TEXT };
      const p = a.product;
      const { lines, index } = addOrIncrement(s.lines, sameProduct(p), () => lineFromProduct(p, productLineId(a.now)));
      return withLines(s, lines, index, {
        status: `✓ ${p.name} eklendi (${formatKurus(p.sale_price)})`,
        searchOpen: false,
      });
    }
    case "changeQuantity": {
      if (s.completing) return s;
      if (s.uncertainSaleId) return { ...s, status: UNCERTAIN_TEXT };
      const line = s.lines[a.index];
      if (!line) return s;
      const q = line.quantity + a.delta;
      if (q <= 0) return withLines(s, s.lines.filter((_, i) => i !== a.index), s.selected);
      const lines = s.lines.slice();
      lines[a.index] = { ...line, quantity: q };
      return withLines(s, lines, s.selected);
    }
    case "setQuantity": {
      if (s.completing) return { ...s, quantityOpen: false, quantityLineId: null };
      if (s.uncertainSaleId) return { ...s, quantityOpen: false, quantityLineId: null, status: UNCERTAIN_TEXT };
      const at = s.quantityLineId !== null ? s.lines.findIndex((l) => l.line_id === s.quantityLineId) : s.selected;
      const line = s.lines[at];
      if (!line) return { ...s, quantityOpen: false, quantityLineId: null };
      const lines = s.lines.slice();
      lines[at] = { ...line, quantity: a.quantity };
      return withLines(s, lines, at, { quantityOpen: false, quantityLineId: null });
    }
    case "remove": {
      if (s.completing || !s.lines[a.index]) return s;
      if (s.uncertainSaleId) return { ...s, status: UNCERTAIN_TEXT };
      return withLines(s, s.lines.filter((_, i) => i !== a.index), Math.max(0, s.selected - 1));
    }
    case "clear":
      if (s.completing) return { ...s, status: BUSY_TEXT };
      if (s.uncertainSaleId) return { ...s, status: UNCERTAIN_TEXT };
      return withLines(s, [], 0, { discountTl: 0, draftRecovered: false });
    case "discount":
      if (s.completing || a.tl === s.discountTl) return s;
      if (s.uncertainSaleId) return { ...s, status: UNCERTAIN_TEXT };
      return { ...s, discountTl: a.tl, rev: s.rev + 1 };
    case "select":
      return a.index >= 0 && a.index < s.lines.length ? { ...s, selected: a.index } : s;
    case "navigate": {
      if (s.lines.length === 0) return s;
      const next = Math.min(s.lines.length - 1, Math.max(0, s.selected + a.delta));
      return next === s.selected ? s : { ...s, selected: next };
    }
    case "draftLoaded": {
      if (!a.items || a.items.length === 0) return { ...s, draftLoaded: true };
      // Lines added while the draft was on its way stay, after the draft's.
      const lines = [...a.items, ...s.lines];
      return withLines(s, lines, 0, {
        draftLoaded: true,
        draftRecovered: true,
        discountTl: Math.max(0, a.globalDiscount) / 100,
        saleId: a.saleId || s.saleId,
      });
    }
    case "draftReplaced": {
      // The stored draft changed under this page (another window sold it or
      // changed it): the page shows the stored one.
      if (s.completing || s.uncertainSaleId) return s;
      const items = a.items ?? [];
      return withLines(s, items, 0, {
        discountTl: items.length > 0 ? Math.max(0, a.globalDiscount) / 100 : 0,
        saleId: items.length > 0 ? a.saleId : null,
        draftRecovered: false,
        quantityOpen: false,
        quantityLineId: null,
        paymentOpen: false,
        status: REPLACED_TEXT,
      });
    }
    case "totals":
      // Answers come in call order; an older one never replaces a newer one.
      if (a.rev < s.totalsRev || a.rev > s.rev || s.lines.length === 0) return s;
      return { ...s, totals: a.totals, totalsRev: a.rev, totalsError: a.rev === s.rev ? null : s.totalsError };
    case "totalsFailed":
      if (a.rev !== s.rev || s.lines.length === 0) return s;
      return { ...s, totalsError: a.error };
    case "mode":
      return {
        ...s,
        mode: a.mode,
        status: null,
        searchOpen: a.mode === "MANUAL",
      };
    case "status":
      return { ...s, status: a.text };
    case "searchOpen":
      return s.searchOpen === a.open ? s : { ...s, searchOpen: a.open };
    case "quantityDialog": {
      const line = a.open ? s.lines[s.selected] : undefined;
      return { ...s, quantityOpen: line != null, quantityLineId: line ? line.line_id : null };
    }
    case "catalogDialog":
      return { ...s, catalogOpen: a.open };
    case "pay":
      if (s.lines.length === 0) return s;
      return { ...s, paymentOpen: true, paymentMethod: a.method };
    case "paymentDialog": {
      if (a.open || s.queued.length === 0 || s.completing || s.uncertainSaleId) return { ...s, paymentOpen: a.open };
      // The payment was left: what was scanned meanwhile joins the cart.
      const { lines, index } = withQueued(s.lines, s.queued);
      return withLines({ ...s, paymentOpen: false }, lines, index, { queued: [], status: `${RETURNED_TEXT}.` });
    }
    case "customerDialog":
      return { ...s, customerOpen: a.open };
    case "closeDialogs": {
      const closed = { ...s, quantityOpen: false, quantityLineId: null, paymentOpen: false, catalogOpen: false, customerOpen: false, searchOpen: false };
      if (s.queued.length === 0 || s.completing || s.uncertainSaleId) return closed;
      const { lines, index } = withQueued(s.lines, s.queued);
      return withLines(closed, lines, index, { queued: [], status: `${RETURNED_TEXT}.` });
    }
    case "selectCustomer":
      return { ...s, customer: a.customer };
    case "completionStarted":
      return { ...s, completing: true };
    case "recording":
      return { ...s, processing: true };
    case "saleRecorded": {
      const done = a.text ?? `Fiş #${a.receiptNo} başarıyla kesildi.`;
      const carried = s.uncertainSaleId ? UNCERTAIN_CARRIED_TEXT : CARRIED_TEXT;
      const sold = { ...s, saleId: null, uncertainSaleId: null };
      if (s.queued.length === 0) {
        return withLines(sold, [], 0, { discountTl: 0, draftRecovered: false, paymentOpen: false, customer: null, status: done });
      }
      // The scans read meanwhile open the next cart.
      const { lines, index } = withQueued([], s.queued);
      return withLines(sold, lines, index, {
        discountTl: 0,
        draftRecovered: false,
        paymentOpen: false,
        customer: null,
        queued: [],
        status: `${done} ${carried}.`,
      });
    }
    case "saleFailed":
      return { ...s, status: `Tahsilat Hatası: ${a.error}` };
    case "saleUncertain":
      return s.saleId === a.saleId ? { ...s, uncertainSaleId: a.saleId } : s;
    case "uncertainCleared": {
      // The core has said the sale is not recorded: the cart is the cashier's
      // again, with what was scanned meanwhile.
      if (!s.uncertainSaleId) return s;
      const open = { ...s, uncertainSaleId: null };
      if (s.queued.length === 0) return open;
      const { lines, index } = withQueued(s.lines, s.queued);
      return withLines(open, lines, index, { queued: [], status: UNCERTAIN_OPEN_TEXT });
    }
    case "printFailed":
      return { ...s, printFailure: { receiptNo: a.receiptNo, error: a.error, job: a.job } };
    case "printDone":
      return s.printFailure ? { ...s, printFailure: null } : s;
    case "completionEnded": {
      const ended = { ...s, completing: false, processing: false };
      if (s.queued.length === 0 || s.paymentOpen || s.uncertainSaleId) return ended;
      // No sale was recorded: the cart is still the next one.
      const { lines, index } = withQueued(s.lines, s.queued);
      return withLines(ended, lines, index, { queued: [], status: `${RETURNED_TEXT}.` });
    }
  }
}
