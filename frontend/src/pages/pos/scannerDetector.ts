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

// A pause longer than this ends what was being read: the keys before it were
// a person's.
export const SCAN_PAUSE_LIMIT_MS = 500;

// A code is never cut by a pause. Once keys came as a burst (two characters
// at a scanner's pace), a pause keeps every key read so far, and the Enter
// that ends the last run looks up everything read since the last lookup. A
// lone first key after a quiet (or after the Enter of the code before) may
// be a stalled reader's first key and is kept too. Lone keys typed within a
// person's typing are not kept across a pause: they stay in the field they
// were typed in, and the buffer starts again.
//
// Enter ends a scan when most of the keys came at a scanner's pace (the
// middle gap, Enter included, at most the largest gap) and the last run and
// its Enter did too. A person's keys, a few of which a busy machine may
// bunch, are not a scan.
export class ScannerDetector {
  private chars: string[] = [];
  private firstAt = 0;
  private runStart = 0;
  private runFirstAt = 0;
  private lastAt = 0;
  private gaps: number[] = [];
  private burstSeen = false;
  private leadQuiet = false;
  // The last key other than a modifier, across buffers.
  private lastKeyAt: number | null = null;
  private lastWasEnd = false;

  constructor(
    private readonly maxIntervalMs = SCAN_MAX_INTERVAL_MS,
    private readonly minLength = SCAN_MIN_LENGTH,
    private readonly pauseLimitMs = SCAN_PAUSE_LIMIT_MS,
  ) {}

  private reset(): void {
    this.chars = [];
    this.firstAt = 0;
    this.runStart = 0;
    this.runFirstAt = 0;
    this.lastAt = 0;
    this.gaps = [];
    this.burstSeen = false;
    this.leadQuiet = false;
  }

  private decision(extra: Partial<ScanDecision> = {}): ScanDecision {
    const run = this.chars.length - this.runStart;
    return { scanning: run >= 2, burstLength: this.chars.length, runLength: run, dropped: false, paused: false, ...extra };
  }

  // One key press at time `now` (milliseconds): the key event's own time
  // stamp, so a page busy between two keys does not stretch the gap.
  key(code: string, now: number): ScanDecision {
    const k = classifyKey(code);
    if (k.kind === "modifier") return this.decision({ scanning: false });
    const before = this.lastKeyAt;
    const afterEnd = this.lastWasEnd;
    this.lastKeyAt = now;
    this.lastWasEnd = k.kind === "end";
    const held = this.chars.length;
    switch (k.kind) {
      case "char": {
        let dropped = false;
        let paused = false;
        const gap = now - this.lastAt;
        if (held > 0 && gap > this.maxIntervalMs) {
          if (gap <= this.pauseLimitMs && (this.burstSeen || (held === 1 && this.leadQuiet))) {
            // A pause: the keys read so far stay, a new run begins.
            paused = true;
            this.runStart = held;
            this.runFirstAt = now;
          } else {
            this.reset();
            dropped = true;
          }
        } else if (held > 0) {
          this.burstSeen = true;
        }
        if (held > 0 && !dropped) this.gaps.push(gap);
        if (this.chars.length === 0) {
          this.firstAt = now;
          this.runStart = 0;
          this.runFirstAt = now;
          this.leadQuiet = before === null || afterEnd || now - before > this.pauseLimitMs;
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
        const gaps = [...this.gaps, now - this.lastAt].sort((x, y) => x - y);
        if (n >= this.minLength && run >= 1 && gaps[Math.floor(gaps.length / 2)]! <= this.maxIntervalMs) {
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
