// Texts of the customer display: the store name without the trade's words
// and the receipt QR's address (its VAT rates are lib/rates.ts's).
import type { CustomerCartPayload } from "../../bridge";
import { MAKER_WEB_ORIGIN } from "../../config";
import { kurusPointText } from "../../lib/money";

export const FALLBACK_STORE = "PELVARO";

const I = "[iİıI]";
const PATTERNS = [
  new RegExp(`tekst${I}l\\s*merkez${I}`, "giu"),
  new RegExp(`tekst${I}l\\s*mağazas[ıI]`, "giu"),
  new RegExp(`tekst${I}l`, "giu"),
];

export function cleanStoreName(name: unknown): string {
  if (typeof name !== "string") return FALLBACK_STORE;
  let s = name;
  for (const p of PATTERNS) s = s.replace(p, "");
  s = s.replace(/\s+/g, " ").trim();
  return s === "" ? FALLBACK_STORE : s;
}


export function totalPieces(snapshot: CustomerCartPayload): number {
  let n = 0;
  for (const item of snapshot.items ?? []) n += Number(item.quantity) || 0;
  return n;
}

export function receiptUrl(snapshot: CustomerCartPayload, origin = MAKER_WEB_ORIGIN): string {
  return `${origin}/sepet?tutar=${kurusPointText(snapshot.totals?.net_total_kurus ?? 0)}&adet=${totalPieces(snapshot)}`;
}

export function emptySnapshot(nowSeconds = Math.floor(Date.now() / 1000)): CustomerCartPayload {
  return {
    is_cart_empty: true,
    items: [],
    totals: { gross_total_kurus: 0, discount_total_kurus: 0, vat_total_kurus: 0, net_total_kurus: 0 },
    last_scanned_item: null,
    store_name: FALLBACK_STORE,
    cashier_name: "Kasa #01",
    timestamp: nowSeconds,
  };
}

// A snapshot as it arrived, its store name cleaned; whatever else it lacks
// is shown as far as it goes.
export function arrivedSnapshot(value: unknown): CustomerCartPayload | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const s = value as CustomerCartPayload;
  return { ...s, store_name: cleanStoreName(s.store_name) };
}
