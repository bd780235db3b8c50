// The scanner detector on the whole window, in the capture phase, so it sees
// each key before any field does. Keys are timed by the events' own time
// stamps: a page busy between two keys does not stretch the burst.
//
// A scan belongs to the cart wherever the focus is, and a code is looked up
// whole, never a part of it:
// - In the till's code field the keys go into the field as typed, at any
//   pace, and Enter there looks up everything typed since the last lookup
//   (the field is emptied in that same step, so the next code's keys are
//   never wiped by an earlier lookup's end). A scan's own keys are read by
//   their physical codes.
// - In any other field, from a burst's second character on, the characters
//   are held back from the field; the first one cannot be told from a
//   person's key and does reach it. When the burst ends in a scan, the field
//   gets back the text and caret it had before the burst; when it ends
//   otherwise (a long pause, a key without character, an Enter too late),
//   the held characters are typed into the field after all, in their order.
// A recognised scan's Enter goes no further: the focused field's form is not
// submitted as well.
import { type RefObject, useEffect, useMemo, useRef, useSyncExternalStore } from "react";
import { keyPlace } from "./fieldRest";
import { classifyKey, SCAN_MAX_INTERVAL_MS, SCAN_MIN_LENGTH, ScannerDetector } from "./scannerDetector";

const SCANNING_HOLD_MS = 150;
// Held characters of a burst that stopped without an end key are given back
// to the field after this long.
const GIVE_BACK_MS = 120;

export interface ScannerDetectorOptions {
  // A code to look up: `scanned` when a scanner read it, else typed and
  // ended with Enter in the code field.
  onScan: (code: string, scanned: boolean) => void;
  // The field codes are typed into (the till's barcode field).
  codeField?: RefObject<HTMLInputElement | null>;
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

  // Whether keys at `target` go to the field noted.
  watches(target: EventTarget | null): boolean {
    return textField(target) === this.field;
  }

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
    if (text === "" || !el || !el.isConnected) return;
    // The focus moved on meanwhile: the keys still go where they were typed.
    if (document.activeElement !== el) {
      setFieldText(el, el.value + text);
      return;
    }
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

// A key event's time: its own stamp, or the time it is handled where an
// engine gives none.
const stamp = (e: KeyboardEvent) => (e.timeStamp > 0 ? e.timeStamp : performance.now());

export interface ScanKeysOptions {
  onScan: (code: string, scanned: boolean) => void;
  onFailure?: (error: unknown) => void;
  status: ScanStatusStore;
  codeField: () => HTMLInputElement | null;
  maxIntervalMs?: number;
  minBarcodeLength?: number;
}

// The window's key listener behind useScannerDetector.
export class ScanKeys {
  private readonly detector: ScannerDetector;
  private readonly guard = new FieldGuard();
  private hold: number | undefined;
  // The code field's text before the first of the buffer's keys that went
  // into it: what a person typed there since the last lookup.
  private codeBefore: string | null = null;

  constructor(private readonly o: ScanKeysOptions) {
    this.detector = new ScannerDetector(o.maxIntervalMs ?? SCAN_MAX_INTERVAL_MS, o.minBarcodeLength ?? SCAN_MIN_LENGTH);
  }

  start(): void {
    window.addEventListener("keydown", this.onKey, true);
  }

  stop(): void {
    window.removeEventListener("keydown", this.onKey, true);
    window.clearTimeout(this.hold);
    this.guard.forget();
  }

  private look(code: string, scanned: boolean): void {
    try {
      this.o.onScan(code, scanned);
    } catch (err) {
      this.o.onFailure?.(err);
    }
  }

  private readonly onKey = (e: KeyboardEvent): void => {
    // A secret typed into a password field (the manager's PIN) is never a
    // scan, however fast it is typed: it stays in its field and is looked
    // up nowhere.
    if (e.target instanceof HTMLInputElement && e.target.type === "password") return;
    // A key with Super held is the desktop's, never a scanner's.
    if (e.metaKey) return;
    const { status } = this.o;
    const guard = this.guard;
    const place = keyPlace(e);
    const codeField = this.o.codeField();
    const inCode = codeField !== null && place === codeField;
    const kind = classifyKey(e.code).kind;
    const decision = this.detector.key(e.code, stamp(e));
    if (decision.dropped) guard.forget();
    else if (decision.paused) guard.giveBack();
    if (kind === "char") {
      if (decision.burstLength === 1) this.codeBefore = inCode ? codeField.value : null;
      else if (inCode && this.codeBefore === null) this.codeBefore = codeField.value;
    } else if (decision.burstLength === 0 && kind !== "end") {
      this.codeBefore = null;
    }
    if (decision.scanning) {
      status.set({ isScanning: true });
      window.clearTimeout(this.hold);
      this.hold = window.setTimeout(() => status.set({ isScanning: false }), SCANNING_HOLD_MS);
    }
    if (kind === "end") {
      const before = this.codeBefore;
      this.codeBefore = null;
      if (inCode) {
        // Everything typed since the last lookup: a scan's keys as read,
        // a person's as the field shows them.
        const code = decision.scan ? (before ?? codeField.value) + decision.scan.code : codeField.value;
        if (code.trim() === "") return;
        e.preventDefault();
        e.stopPropagation();
        if (decision.scan) guard.undo();
        setFieldText(codeField, "");
        if (decision.scan) this.scanned(decision.scan.code, decision.scan.durationMs);
        this.look(code, decision.scan !== undefined);
        return;
      }
      if (decision.scan) {
        e.preventDefault();
        e.stopPropagation();
        guard.undo();
        this.scanned(decision.scan.code, decision.scan.durationMs);
        this.look(decision.scan.code, true);
      }
      return;
    }
    if (decision.burstLength === 0 || inCode) return;
    const char = e.key.length === 1;
    if (char) {
      // A buffer's first key, or one typed where the focus moved meanwhile:
      // held keys go back to where they were typed, and this field is noted.
      if (decision.burstLength === 1 || !guard.watches(place)) guard.begin(place);
      // From a run's second key on; its first reaches the field, as a
      // person's would.
      if (decision.scanning) guard.hold(e);
    } else if (e.code !== "" && !/^(Shift|Control|Alt|Meta|CapsLock)/.test(e.code)) {
      guard.giveBack();
    }
  };

  private scanned(code: string, durationMs: number): void {
    window.clearTimeout(this.hold);
    this.o.status.set({ isScanning: false, lastScannedBarcode: code, lastScanDurationMs: durationMs });
  }
}

export function useScannerDetector({
  onScan,
  onFailure,
  codeField,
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
    const keys = new ScanKeys({
      onScan: (code, scanned) => onScanRef.current(code, scanned),
      onFailure: (err) => onFailureRef.current?.(err),
      status,
      codeField: () => codeField?.current ?? null,
      maxIntervalMs,
      minBarcodeLength,
    });
    keys.start();
    return () => keys.stop();
  }, [enabled, maxIntervalMs, minBarcodeLength, status, codeField]);

  return { status, clearLastScan: status.clearLastScan };
}
