// The customer display's promotion cards as stored: the list and the rotation
// interval, read by the display and saved by the settings pages, which also
// tell every open display at once on their channel.
import { DEFAULT_PROMOS, normalisePromos, type PromoCard } from "../lib/promoCards";
import { CHANNELS, KEYS } from "./keys";
import { readText, type StoredWrite, writeJson, writeText } from "./storage";

export const DEFAULT_PROMO_INTERVAL_SEC = 10;
export const MIN_STORED_PROMO_INTERVAL_SEC = 5;

export function defaultPromos(): PromoCard[] {
  return DEFAULT_PROMOS.map((c) => ({ ...c }));
}

// The stored list, normalised; the default list when none is stored or it is
// unreadable or empty.
export function loadPromos(): PromoCard[] {
  const text = readText(KEYS.customerPromos);
  if (text != null) {
    try {
      const list: unknown = JSON.parse(text);
      if (Array.isArray(list) && list.length > 0) return normalisePromos(list);
    } catch {
      // Not JSON: the default list.
    }
  }
  return defaultPromos();
}

// The stored interval in seconds; the default when missing or under the minimum.
export function loadPromoInterval(): number {
  const n = Number(readText(KEYS.customerPromoSpeed) ?? Number.NaN);
  return Number.isFinite(n) && n >= MIN_STORED_PROMO_INTERVAL_SEC ? n : DEFAULT_PROMO_INTERVAL_SEC;
}

// Stores the normalised list and the interval, then posts both to the open
// displays. When the browser refuses either write nothing is posted, so no
// display shows cards that a reload would lose.
export function savePromos(list: readonly PromoCard[], intervalSec: number): { saved: StoredWrite; promos: PromoCard[] } {
  const promos = normalisePromos(list);
  const first = writeJson(KEYS.customerPromos, promos);
  const saved = first.ok ? writeText(KEYS.customerPromoSpeed, String(intervalSec)) : first;
  if (saved.ok && typeof BroadcastChannel !== "undefined") {
    try {
      const channel = new BroadcastChannel(CHANNELS.promosSync);
      channel.postMessage({ promos, intervalSec });
      channel.close();
    } catch {
      // The storage-change event still reaches the other windows.
    }
  }
  return { saved, promos };
}
