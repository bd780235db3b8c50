// The carousel's list, interval and rotation: started from storage, changed
// by the settings pages through their channel and through storage.
import { useCallback, useEffect, useState } from "react";
import { normalisePromos, type PromoCard } from "../../lib/promoCards";
import { CHANNELS, KEYS } from "../../services/keys";
import { DEFAULT_PROMO_INTERVAL_SEC, loadPromoInterval, loadPromos } from "../../services/promoStore";
import { usePageVisible } from "./usePageVisible";

export const QR_DWELL_SEC = 14;
const FADE_OUT_MS = 350;
const CHOOSE_MS = 250;

export function dwellSeconds(card: PromoCard | undefined, intervalSec: number): number {
  return card?.qrUrl ? Math.max(intervalSec, QR_DWELL_SEC) : intervalSec;
}

export function usePromoCarousel() {
  const [list, setList] = useState<PromoCard[]>(loadPromos);
  const [intervalSec, setIntervalSec] = useState(loadPromoInterval);
  const [index, setIndex] = useState(0);
  const [fading, setFading] = useState(false);
  const [paused, setPaused] = useState(false);
  // Paused by the customer, or not shown at all.
  const visible = usePageVisible();
  const running = !paused && visible;

  useEffect(() => {
    let channel: BroadcastChannel | null = null;
    if (typeof BroadcastChannel !== "undefined") {
      try {
        channel = new BroadcastChannel(CHANNELS.promosSync);
        channel.onmessage = (e: MessageEvent) => {
          const data = e.data as { promos?: unknown; intervalSec?: unknown } | null;
          if (!data || !("promos" in data)) return;
          setList(normalisePromos(data.promos));
          const sec = Number(data.intervalSec);
          if (data.intervalSec != null && Number.isFinite(sec) && sec !== 0) setIntervalSec(sec);
          setIndex(0);
        };
      } catch {
        channel = null;
      }
    }
    const onStorage = (e: StorageEvent) => {
      if (e.newValue == null) return;
      if (e.key === KEYS.customerPromos) {
        try {
          setList(normalisePromos(JSON.parse(e.newValue)));
        } catch {
          // Not JSON: skipped.
        }
      } else if (e.key === KEYS.customerPromoSpeed) {
        const n = Number(e.newValue);
        setIntervalSec(Number.isFinite(n) && n !== 0 ? n : DEFAULT_PROMO_INTERVAL_SEC);
      }
    };
    window.addEventListener("storage", onStorage);
    return () => {
      channel?.close();
      window.removeEventListener("storage", onStorage);
    };
  }, []);

  const current = index < list.length ? index : 0;
  const card = list[current];
  const dwell = dwellSeconds(card, intervalSec);

  useEffect(() => {
    if (list.length <= 1 || !running) return;
    let swap: number | undefined;
    const wait = window.setTimeout(() => {
      setFading(true);
      swap = window.setTimeout(() => {
        setIndex((i) => (i + 1 >= list.length ? 0 : i + 1));
        setFading(false);
      }, FADE_OUT_MS);
    }, dwell * 1000);
    return () => {
      window.clearTimeout(wait);
      window.clearTimeout(swap);
    };
  }, [current, list.length, running, dwell]);

  const choose = useCallback(
    (to: number) => {
      if (to === current) return;
      setFading(true);
      window.setTimeout(() => {
        setIndex(to);
        setFading(false);
      }, CHOOSE_MS);
    },
    [current],
  );

  return { list, card, index: current, dwell, fading, paused, running, setPaused, choose };
}
