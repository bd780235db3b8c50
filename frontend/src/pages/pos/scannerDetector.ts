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
  // A finished scan: the code and the time from its first key to Enter.
  scan?: { code: string; durationMs: number };
  // The key belongs to a burst in progress (two fast characters or more).
  scanning: boolean;
  // Characters in the buffer after this key (1: this key may begin a code).
  burstLength: number;
  // Characters of the buffer typed since its last pause (1: this key began a run).
  runLength: number;
  // This key emptied a buffer that held characters (a person's keys, or an
  // Enter that ended no scan): what was building is over.
  dropped: boolean;
  // A pause inside a burst: the characters read so far stay in the buffer and
  // the code goes on with this key.
  paused: boolean;
}

// A code is never cut by a pause: once keys came as a burst (two fast
// characters or more), a pause that follows keeps them, and the Enter that
// ends the burst's last run looks up everything read since the last lookup.
// Lone keys a person types are not kept across a pause.
export class ScannerDetector {
  private chars: string[] = [];
  private firstAt = 0;
  private runStart = 0;
  private runFirstAt = 0;
  private lastAt = 0;

  constructor(
    private readonly maxIntervalMs = SCAN_MAX_INTERVAL_MS,
    private readonly minLength = SCAN_MIN_LENGTH,
  ) {}

  private reset(): void {
    this.chars = [];
    this.firstAt = 0;
    this.runStart = 0;
    this.runFirstAt = 0;
    this.lastAt = 0;
  }

  private decision(extra: Partial<ScanDecision> = {}): ScanDecision {
    const run = this.chars.length - this.runStart;
    return { scanning: run >= 2, burstLength: this.chars.length, runLength: run, dropped: false, paused: false, ...extra };
  }

  // One key press at time `now` (milliseconds): the key event's own time
  // stamp, so a page busy between two keys does not stretch the gap.
  key(code: string, now: number): ScanDecision {
    const k = classifyKey(code);
    const held = this.chars.length;
    switch (k.kind) {
      case "modifier":
        return this.decision({ scanning: false });
      case "char": {
        let dropped = false;
        let paused = false;
        if (held > 0 && now - this.lastAt > this.maxIntervalMs) {
          if (held - this.runStart >= 2) {
            // The burst paused: its keys stay, a new run begins.
            paused = true;
            this.runStart = held;
            this.runFirstAt = now;
          } else {
            this.reset();
            dropped = true;
          }
        }
        if (this.chars.length === 0) {
          this.firstAt = now;
          this.runStart = 0;
          this.runFirstAt = now;
        }
        this.chars.push(k.char);
        this.lastAt = now;
        return this.decision({ dropped, paused });
      }
      case "other": {
        const late = now - this.lastAt > this.maxIntervalMs;
        const dropped = held > 0 && late;
        if (late) this.reset();
        return this.decision({ scanning: false, dropped });
      }
      case "end": {
        const n = this.chars.length;
        const run = n - this.runStart;
        let scan: ScanDecision["scan"];
        if (n >= this.minLength && run >= 1) {
          // The last run's keys and its Enter came at a scanner's pace.
          const total = now - this.runFirstAt;
          const average = total / Math.max(1, run - (this.runStart === 0 ? 1 : 0));
          if (average <= this.maxIntervalMs * SCAN_AVERAGE_FACTOR) {
            scan = { code: this.chars.join(""), durationMs: Math.round((now - this.firstAt) * 10) / 10 };
          }
        }
        this.reset();
        return scan ? this.decision({ scan }) : this.decision({ dropped: n > 0 });
      }
    }
  }
}
