// The scanner detector on the whole window, in the capture phase, so it sees
// each key before any field does. Keys are timed by the events' own time
// stamps: a page busy between two keys does not stretch the burst.
//
// A scan belongs to the cart wherever the focus is. From a burst's second
// character on, the characters are held back from the focused field; the
// first one cannot be told from a person's key and does reach it. When the
// burst ends in a scan, the field gets back the text and caret it had before
// the burst; when it ends otherwise (a gap, a key without character, an
// Enter too late), the held characters are typed into the field after all,
// in their order. A recognised scan's Enter goes no further: the focused
// field's form is not submitted as well.
import { useEffect, useMemo, useRef, useSyncExternalStore } from "react";
import { keyPlace } from "./fieldRest";
import { SCAN_MAX_INTERVAL_MS, SCAN_MIN_LENGTH, ScannerDetector } from "./scannerDetector";

const SCANNING_HOLD_MS = 150;
// Held characters of a burst that stopped without an end key are given back
// to the field after this long.
const GIVE_BACK_MS = 120;

export interface ScannerDetectorOptions {
  onScan: (code: string) => void;
  // A code whose handling threw: the till tells the cashier.
  onFailure?: (error: unknown) => void;
  maxIntervalMs?: number;
  minBarcodeLength?: number;
  enabled?: boolean;
}

type TextField = HTMLInputElement | HTMLTextAreaElement;

function textField(target: EventTarget | null): TextField | null {
  if (target instanceof HTMLTextAreaElement) return target;
  if (target instanceof HTMLInputElement && /^(text|search|tel|url|email|password|number|)$/.test(target.type)) return target;
  return null;
}

// A field's text as a page's own typing would set it, so React's change
// handler sees it.
function setFieldText(el: TextField, text: string): void {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(el, text);
  el.dispatchEvent(new Event("input", { bubbles: true }));
}

function caret(el: TextField): [number | null, number | null] {
  try {
    return [el.selectionStart, el.selectionEnd];
  } catch {
    return [null, null];
  }
}

// What a burst may have to undo or give back in the field it began in.
class FieldGuard {
  private field: TextField | null = null;
  private before = "";
  private caretBefore: [number | null, number | null] = [null, null];
  private held = "";
  private timer: number | undefined;

  // The burst's first character: note the field as it is before the key acts.
  begin(target: EventTarget | null): void {
    this.giveBack();
    this.field = textField(target);
    if (this.field) {
      this.before = this.field.value;
      this.caretBefore = caret(this.field);
    }
  }

  // A later character of the burst: keep it out of the field.
  hold(e: KeyboardEvent): void {
    e.preventDefault();
    if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) this.held += e.key;
    window.clearTimeout(this.timer);
    this.timer = window.setTimeout(() => this.giveBack(), GIVE_BACK_MS);
  }

  // The burst was a person's typing after all: type the held characters.
  giveBack(): void {
    window.clearTimeout(this.timer);
    const text = this.held;
    this.held = "";
    const el = this.field;
    if (text === "" || !el || document.activeElement !== el) return;
    if (!document.execCommand("insertText", false, text)) {
      const [start, end] = caret(el);
      const at = start ?? el.value.length;
      setFieldText(el, el.value.slice(0, at) + text + el.value.slice(end ?? at));
    }
  }

  // The burst was a scan: the field gets back what it held before it.
  undo(): void {
    window.clearTimeout(this.timer);
    this.held = "";
    const el = this.field;
    this.field = null;
    if (!el || !el.isConnected) return;
    if (el.value !== this.before) setFieldText(el, this.before);
    const [start, end] = this.caretBefore;
    if (start !== null && document.activeElement === el) {
      try {
        el.setSelectionRange(start, end ?? start);
      } catch {
        // Fields without a caret.
      }
    }
  }

  forget(): void {
    this.giveBack();
    this.field = null;
  }
}

// What the detector shows: a burst in progress and the last scan. Held
// outside React's state, so only what shows it is drawn again on each key of
// a burst, not the page around it.
export interface ScanStatus {
  isScanning: boolean;
  lastScannedBarcode: string | null;
  lastScanDurationMs: number | null;
}

export class ScanStatusStore {
  private value: ScanStatus = { isScanning: false, lastScannedBarcode: null, lastScanDurationMs: null };
  private readonly listeners = new Set<() => void>();

  get = (): ScanStatus => this.value;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(patch: Partial<ScanStatus>): void {
    const next = { ...this.value, ...patch };
    const v = this.value;
    if (next.isScanning === v.isScanning && next.lastScannedBarcode === v.lastScannedBarcode && next.lastScanDurationMs === v.lastScanDurationMs) {
      return;
    }
    this.value = next;
    for (const l of this.listeners) l();
  }

  clearLastScan = (): void => this.set({ lastScannedBarcode: null, lastScanDurationMs: null });
}

export function useScanStatus(store: ScanStatusStore): ScanStatus {
  return useSyncExternalStore(store.subscribe, store.get);
}

export function useScannerDetector({
  onScan,
  onFailure,
  maxIntervalMs = SCAN_MAX_INTERVAL_MS,
  minBarcodeLength = SCAN_MIN_LENGTH,
  enabled = true,
}: ScannerDetectorOptions) {
  const status = useMemo(() => new ScanStatusStore(), []);
  const onScanRef = useRef(onScan);
  onScanRef.current = onScan;
  const onFailureRef = useRef(onFailure);
  onFailureRef.current = onFailure;

  useEffect(() => {
    if (!enabled) return;
    const detector = new ScannerDetector(maxIntervalMs, minBarcodeLength);
    const guard = new FieldGuard();
    let hold: number | undefined;
    const onKey = (e: KeyboardEvent) => {
      // A secret typed into a password field (the manager's PIN) is never a
      // scan, however fast it is typed: it stays in its field and is looked
      // up nowhere.
      if (e.target instanceof HTMLInputElement && e.target.type === "password") return;
      const decision = detector.key(e.code, e.timeStamp);
      if (decision.dropped) guard.forget();
      else if (decision.paused) guard.giveBack();
      if (decision.scanning) {
        status.set({ isScanning: true });
        window.clearTimeout(hold);
        hold = window.setTimeout(() => status.set({ isScanning: false }), SCANNING_HOLD_MS);
      }
      if (decision.scan) {
        e.preventDefault();
        e.stopPropagation();
        guard.undo();
        window.clearTimeout(hold);
        status.set({ isScanning: false, lastScannedBarcode: decision.scan.code, lastScanDurationMs: decision.scan.durationMs });
        try {
          onScanRef.current(decision.scan.code);
        } catch (err) {
          onFailureRef.current?.(err);
        }
        return;
      }
      if (decision.burstLength === 0) return;
      const char = e.key.length === 1;
      if (decision.burstLength === 1 && decision.scanning === false && char) guard.begin(keyPlace(e));
      else if (decision.scanning && char) guard.hold(e);
      else if (decision.paused && char) return; // the run's first key reaches the field, as a person's would
      else if (!char && e.code !== "" && !/^(Shift|Control|Alt|Meta|CapsLock)/.test(e.code)) guard.giveBack();
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.clearTimeout(hold);
      guard.forget();
    };
  }, [enabled, maxIntervalMs, minBarcodeLength, status]);

  return { status, clearLastScan: status.clearLastScan };
}
