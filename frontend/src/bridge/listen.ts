// Core → page. The desktop program calls window.__pelvaro.emit(event, payload)
// with both as arguments; its emit raises the window event "pelvaro:event"
// with { event, payload } as detail, and listen() delivers from there. A view
// object without an emit of its own gets one that does the same.
export const BRIDGE_EVENT = "pelvaro:event";

type Callback = (payload: unknown) => void;

interface EventDetail {
  event: string;
  payload: unknown;
}

const listeners = new Map<string, Set<Callback>>();
let hooked = false;

function readPayload(payload: unknown): unknown {
  if (typeof payload !== "string") return payload;
  const t = payload.trimStart();
  if (!t.startsWith("{") && !t.startsWith("[")) return payload;
  try {
    return JSON.parse(payload);
  } catch {
    return payload;
  }
}

export function emitToPage(event: string, payload: unknown): void {
  window.dispatchEvent(new CustomEvent<EventDetail>(BRIDGE_EVENT, { detail: { event, payload } }));
}

function hook(): void {
  if (hooked || typeof window === "undefined") return;
  hooked = true;
  window.addEventListener(BRIDGE_EVENT, (e) => {
    const detail = (e as CustomEvent<EventDetail>).detail;
    if (!detail || typeof detail.event !== "string") return;
    const set = listeners.get(detail.event);
    if (!set) return;
    const payload = readPayload(detail.payload);
    for (const cb of [...set]) {
      try {
        cb(payload);
      } catch (err) {
        console.error(`Olay işlenemedi (${detail.event}):`, err);
      }
    }
  });
}

// Gives the view object an emit when the program made it without one.
function installEmit(): void {
  const view = typeof window === "undefined" ? undefined : window.__pelvaro;
  if (!view || typeof view.emit === "function") return;
  try {
    view.emit = emitToPage;
  } catch {
    // A frozen object: events cannot arrive through it.
  }
}

// Subscribes to one core event; returns the function that ends the subscription.
export function listen(event: string, cb: Callback): () => void {
  hook();
  installEmit();
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  set.add(cb);
  return () => {
    const s = listeners.get(event);
    s?.delete(cb);
    if (s && s.size === 0) listeners.delete(event);
  };
}

hook();
installEmit();
