// Tells a keyboard-wedge barcode scanner from a person by key timing alone:
// a scanner types a code fast and ends it with Enter. Keys are read by their
// physical code, never by the character a layout makes of them.

export const SCAN_MAX_INTERVAL_MS = 35;
export const SCAN_MIN_LENGTH = 3;
// A burst whose average gap, Enter included, is at most this is a scan.
export const SCAN_AVERAGE_FACTOR = 1.5;

export type KeyKind = { kind: "end" } | { kind: "modifier" } | { kind: "char"; char: string } | { kind: "other" };

const MODIFIER_PREFIXES = ["Shift", "Control", "Alt", "Meta"];
const MODIFIERS = new Set(["CapsLock", "Tab", "Escape"]);
const SYMBOLS: Record<string, string> = {
  Minus: "-",
  NumpadSubtract: "-",
  Period: ".",
  NumpadDecimal: ".",
  Slash: "/",
  NumpadDivide: "/",
  Space: " ",
};

export function classifyKey(code: string): KeyKind {
  if (code === "Enter" || code === "NumpadEnter") return { kind: "end" };
  if (MODIFIERS.has(code) || MODIFIER_PREFIXES.some((p) => code.startsWith(p))) return { kind: "modifier" };
  let m = /^(?:Digit|Numpad)([0-9])$/.exec(code);
  if (m) return { kind: "char", char: m[1]! };
  m = /^Key([A-Z])$/.exec(code);
  if (m) return { kind: "char", char: m[1]! };
  const sym = SYMBOLS[code];
  if (sym !== undefined) return { kind: "char", char: sym };
  return { kind: "other" };
}

export interface ScanDecision {
  // A finished scan: the code and the burst's time from first key to Enter.
  scan?: { code: string; durationMs: number };
  // The key belongs to a burst in progress (two characters or more).
  scanning: boolean;
  // Characters in the buffer after this key (1: this key may begin a burst).
  burstLength: number;
  // This key emptied a buffer that held characters (a gap, or an Enter that
  // ended no scan): the burst that was building is over.
  dropped: boolean;
}

export class ScannerDetector {
  private chars: string[] = [];
  private firstAt = 0;
  private lastAt = 0;

  constructor(
    private readonly maxIntervalMs = SCAN_MAX_INTERVAL_MS,
    private readonly minLength = SCAN_MIN_LENGTH,
  ) {}

  private reset(): void {
    this.chars = [];
    this.firstAt = 0;
    this.lastAt = 0;
  }

  // One key press at time `now` (milliseconds): the key event's own time
  // stamp, so a page busy between two keys does not stretch the gap.
  key(code: string, now: number): ScanDecision {
    const k = classifyKey(code);
    const held = this.chars.length;
    switch (k.kind) {
      case "modifier":
        return { scanning: false, burstLength: held, dropped: false };
      case "char": {
        let dropped = false;
        if (held > 0 && now - this.lastAt > this.maxIntervalMs) {
          this.reset();
          dropped = true;
        }
        if (this.chars.length === 0) this.firstAt = now;
        this.chars.push(k.char);
        this.lastAt = now;
        return { scanning: this.chars.length >= 2, burstLength: this.chars.length, dropped };
      }
      case "other": {
        const dropped = held > 0 && now - this.lastAt > this.maxIntervalMs;
        if (now - this.lastAt > this.maxIntervalMs) this.reset();
        return { scanning: false, burstLength: this.chars.length, dropped };
      }
      case "end": {
        const n = this.chars.length;
        let scan: ScanDecision["scan"];
        if (n >= this.minLength) {
          const total = now - this.firstAt;
          const average = total / (n - 1);
          if (average <= this.maxIntervalMs * SCAN_AVERAGE_FACTOR) {
            scan = { code: this.chars.join(""), durationMs: Math.round(total * 10) / 10 };
          }
        }
        this.reset();
        return scan ? { scanning: false, scan, burstLength: 0, dropped: false } : { scanning: false, burstLength: 0, dropped: n > 0 };
      }
    }
  }
}
