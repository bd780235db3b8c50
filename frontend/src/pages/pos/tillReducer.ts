// The till's one state, shared by the cart and the payment. Its actions are
// the cashier's: scan, add from the list, change a quantity, discount, pay,
// and the answers that come back for them.
import type { AccountRow, BarcodeItem, CartLineInput, CartTotals, PaymentMethod, ProductListRow } from "../../bridge";
import { kurusPointMoney } from "../../lib/money";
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
  | { type: "draftLoaded"; items: CartLineInput[] | null; globalDiscount: number }
  | { type: "totals"; rev: number; totals: CartTotals }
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
  | { type: "saleRecorded"; receiptNo: string }
  | { type: "saleFailed"; error: string }
  | { type: "completionEnded" };

// A change of the lines (and maybe the discount): a new revision; an empty
// cart has no totals.
function withLines(s: TillState, lines: CartLineInput[], selected: number, extra: Partial<TillState> = {}): TillState {
  const rev = s.rev + 1;
  const empty = lines.length === 0;
  return {
    ...s,
    ...extra,
    lines,
    selected,
    rev,
    totals: empty ? null : s.totals,
    totalsRev: empty ? rev : s.totalsRev,
  };
}

export function tillReducer(s: TillState, a: TillAction): TillState {
  switch (a.type) {
    case "scanned": {
      if (s.completing) return { ...s, status: BUSY_TEXT };
      const { lines, index } = addOrIncrement(s.lines, sameSku(a.item.sku), () =>
        lineFromLookup(a.item, scanLineId(s.lines, a.now)),
      );
      const prefix = a.hardware ? "⚡ Donanım: " : "";
      return withLines(s, lines, index, { status: `${prefix}${a.item.product_name} eklendi (${a.ms} ms)` });
    }
    case "notFound":
      return { ...s, status: `"${a.code}" barkodlu ürün bulunamadı${a.inShell ? "" : "."}` };
    case "lookupFailed":
      return { ...s, status: `Hata: ${a.error}` };
    case "addProduct": {
      if (s.completing) return { ...s, status: BUSY_TEXT };
      const p = a.product;
      const { lines, index } = addOrIncrement(s.lines, sameProduct(p), () => lineFromProduct(p, productLineId(a.now)));
      return withLines(s, lines, index, {
        status: `✓ ${p.name} eklendi (${kurusPointMoney(p.sale_price)})`,
        searchOpen: false,
      });
    }
    case "changeQuantity": {
      if (s.completing) return s;
      const line = s.lines[a.index];
      if (!line) return s;
      const q = line.quantity + a.delta;
      if (q <= 0) return withLines(s, s.lines.filter((_, i) => i !== a.index), s.selected);
      const lines = s.lines.slice();
      lines[a.index] = { ...line, quantity: q };
      return withLines(s, lines, s.selected);
    }
    case "setQuantity": {
      if (s.completing) return { ...s, quantityOpen: false };
      const line = s.lines[s.selected];
      if (!line) return { ...s, quantityOpen: false };
      const lines = s.lines.slice();
      lines[s.selected] = { ...line, quantity: a.quantity };
      return withLines(s, lines, s.selected, { quantityOpen: false });
    }
    case "remove": {
      if (s.completing || !s.lines[a.index]) return s;
      return withLines(s, s.lines.filter((_, i) => i !== a.index), Math.max(0, s.selected - 1));
    }
    case "clear":
      if (s.completing) return { ...s, status: BUSY_TEXT };
      return withLines(s, [], 0, { discountTl: 0, draftRecovered: false });
    case "discount":
      if (s.completing || a.tl === s.discountTl) return s;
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
      });
    }
    case "totals":
      // Answers come in call order; an older one never replaces a newer one.
      if (a.rev < s.totalsRev || a.rev > s.rev || s.lines.length === 0) return s;
      return { ...s, totals: a.totals, totalsRev: a.rev };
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
    case "quantityDialog":
      return { ...s, quantityOpen: a.open && s.lines[s.selected] != null };
    case "catalogDialog":
      return { ...s, catalogOpen: a.open };
    case "pay":
      if (s.lines.length === 0) return s;
      return { ...s, paymentOpen: true, paymentMethod: a.method };
    case "paymentDialog":
      return { ...s, paymentOpen: a.open };
    case "customerDialog":
      return { ...s, customerOpen: a.open };
    case "closeDialogs":
      return { ...s, quantityOpen: false, paymentOpen: false, catalogOpen: false, customerOpen: false, searchOpen: false };
    case "selectCustomer":
      return { ...s, customer: a.customer };
    case "completionStarted":
      return { ...s, completing: true };
    case "recording":
      return { ...s, processing: true };
    case "saleRecorded":
      return withLines(s, [], 0, {
        discountTl: 0,
        draftRecovered: false,
        paymentOpen: false,
        customer: null,
        status: `Fiş #${a.receiptNo} başarıyla kesildi.`,
      });
    case "saleFailed":
      return { ...s, status: `Tahsilat Hatası: ${a.error}` };
    case "completionEnded":
      return { ...s, completing: false, processing: false };
  }
}
