// The snapshot the display shows, by its three roads: the core's event
// (inside the desktop program), the pages' broadcast channel and the stored
// copy. Each arrival replaces the held snapshot whole.
import { useEffect, useState } from "react";
import { type CustomerCartPayload, isDesktopShell, listen } from "../../bridge";
import { CHANNELS, CORE_EVENTS, KEYS } from "../../services/keys";
import { readText, writeJson } from "../../services/storage";
import { arrivedSnapshot, emptySnapshot } from "./displayText";

const HIGHLIGHT_MS = 800;

function startingSnapshot(): CustomerCartPayload {
  const text = readText(KEYS.customerCart);
  if (text != null) {
    try {
      const s = arrivedSnapshot(JSON.parse(text));
      if (s) {
        writeJson(KEYS.customerCart, s);
        return s;
      }
    } catch {
      // Not JSON: the built-in empty cart.
    }
  }
  return emptySnapshot();
}

export function useCustomerCart() {
  const [snapshot, setSnapshot] = useState<CustomerCartPayload>(startingSnapshot);
  const [highlight, setHighlight] = useState(false);

  useEffect(() => {
    let timer: number | undefined;
    const take = (value: unknown) => {
      const s = arrivedSnapshot(value);
      if (!s) return;
      setSnapshot(s);
      if (s.last_scanned_item != null) {
        setHighlight(true);
        window.clearTimeout(timer);
        timer = window.setTimeout(() => setHighlight(false), HIGHLIGHT_MS);
      }
    };
    const unlisten = isDesktopShell() ? listen(CORE_EVENTS.customerCartUpdate, take) : () => {};
    let channel: BroadcastChannel | null = null;
    if (typeof BroadcastChannel !== "undefined") {
      try {
        channel = new BroadcastChannel(CHANNELS.customerCart);
        channel.onmessage = (e: MessageEvent) => {
          if (e.data) take(e.data);
        };
      } catch {
        channel = null;
      }
    }
    const onStorage = (e: StorageEvent) => {
      if (e.key !== KEYS.customerCart || e.newValue == null) return;
      try {
        take(JSON.parse(e.newValue));
      } catch {
        // Not JSON: skipped.
      }
    };
    window.addEventListener("storage", onStorage);
    return () => {
      unlisten();
      channel?.close();
      window.removeEventListener("storage", onStorage);
      window.clearTimeout(timer);
    };
  }, []);

  return { snapshot, highlight };
}
