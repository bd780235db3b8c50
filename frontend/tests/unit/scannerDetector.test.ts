import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { classifyKey, ScannerDetector } from "../../src/pages/pos/scannerDetector";
import { ScanKeys, ScanStatusStore } from "../../src/pages/pos/useScannerDetector";

// Presses [code, time] in order; the answer of the last one.
function run(keys: [string, number][]) {
  const d = new ScannerDetector();
  let last = d.key(keys[0]![0], keys[0]![1]);
  for (const [code, at] of keys.slice(1)) last = d.key(code, at);
  return last;
}
const burst = (codes: string[], gap: number, enterAfter = gap): [string, number][] => [
  ...codes.map((c, i): [string, number] => [c, i * gap]),
  ["Enter", (codes.length - 1) * gap + enterAfter],
];

describe("scanner detector", () => {
  it.each<[string, [string, number][], string | null]>([
    ["three keys 10 ms apart", burst(["Digit8", "Digit6", "Digit9"], 10), "869"],
    ["average exactly 52.5 ms (Enter late)", [["Digit1", 0], ["Digit2", 10], ["Digit3", 20], ["Enter", 105]], "123"],
    ["average 53 ms", [["Digit1", 0], ["Digit2", 10], ["Digit3", 20], ["Enter", 106]], null],
    ["only two characters", burst(["Digit1", "Digit2"], 5), null],
    ["a 36 ms gap keeps the key before it", [["Digit1", 0], ["Digit2", 36], ["Digit3", 40], ["Enter", 45]], "123"],
    ["a lone first key before a pause stays with the rest", [["Digit9", 0], ["Digit1", 50], ["Digit2", 55], ["Digit3", 60], ["Enter", 65]], "9123"],
    ["a pause after the second run's first key", [["Digit8", 0], ["Digit6", 5], ["Digit9", 60], ["Digit1", 200], ["Digit2", 205], ["Enter", 210]], "86912"],
    ["a key after a pause longer than 500 ms begins again", [["Digit9", 0], ["Digit8", 5], ["Digit1", 600], ["Digit2", 605], ["Digit3", 610], ["Enter", 615]], "123"],
    ["a person's keys, never at a scanner's pace, are no scan", [["Digit1", 0], ["Digit2", 120], ["Digit3", 240], ["Enter", 260]], null],
    [
      "a person's key just before a scan is not taken into the code",
      [["Digit1", 0], ["Digit2", 60], ["Digit5", 120], ["Digit8", 180], ["Digit6", 188], ["Digit9", 196], ["Enter", 204]],
      "869",
    ],
    ["a person's keys with two bunched and a quick Enter are no scan", [["Digit1", 0], ["Digit2", 100], ["Digit5", 115], ["Digit0", 220], ["Enter", 240]], null],
    ["letters upper case, symbols by key code", burst(["KeyU", "ShiftLeft", "KeyR", "Minus", "NumpadDivide", "Period", "Space", "Numpad7"], 5), "UR-/. 7"],
    ["NumpadEnter ends a code", [["Digit1", 0], ["Digit2", 5], ["Digit3", 10], ["NumpadEnter", 15]], "123"],
    ["a key without character after 35 ms empties the buffer", [["Digit1", 0], ["Digit2", 5], ["Digit3", 10], ["F7", 50], ["Enter", 52]], null],
    ["a key without character within 35 ms keeps it", [["Digit1", 0], ["Digit2", 5], ["Digit3", 10], ["F7", 20], ["Enter", 25]], "123"],
    // A pause inside a scanner's burst never cuts the code: the whole code is looked up.
    [
      "a 40 ms pause before the last four digits",
      [...burst(["Digit8", "Digit6", "Digit9", "Digit1"], 5).slice(0, 4), ["Digit4", 55], ["Digit0", 60], ["Digit0", 65], ["Digit2", 70], ["Enter", 75]],
      "86914002",
    ],
    ["two pauses", [["Digit8", 0], ["Digit6", 5], ["Digit9", 60], ["Digit1", 65], ["Digit4", 140], ["Digit2", 145], ["Enter", 150]], "869142"],
    ["a pause before the Enter alone", [["Digit8", 0], ["Digit6", 5], ["Digit9", 10], ["Enter", 60]], "869"],
  ])("%s", (_, keys, code) => {
    expect(run(keys).scan?.code ?? null).toBe(code);
  });

  it("reports the burst's time and forgets it after Enter", () => {
    const d = new ScannerDetector();
    d.key("Digit1", 100);
    expect(d.key("Digit2", 110).scanning).toBe(true);
    d.key("Digit3", 120.04);
    expect(d.key("Enter", 130.06).scan).toEqual({ code: "123", durationMs: 30.1 });
    expect(d.key("Enter", 131).scan).toBeUndefined();
  });

  it("says when a burst may begin and when one that was building is over", () => {
    const d = new ScannerDetector();
    expect(d.key("Digit1", 0)).toMatchObject({ burstLength: 1, dropped: false, scanning: false });
    expect(d.key("ShiftLeft", 3)).toMatchObject({ burstLength: 1, dropped: false });
    expect(d.key("Digit2", 5)).toMatchObject({ burstLength: 2, dropped: false, scanning: true });
    // A pause inside a burst: what was read stays, a new run begins.
    expect(d.key("Digit3", 60)).toMatchObject({ burstLength: 3, runLength: 1, dropped: false, paused: true, scanning: false });
    expect(d.key("Digit4", 65)).toMatchObject({ burstLength: 4, runLength: 2, scanning: true });
    // An Enter too late after the burst ends no scan.
    expect(d.key("Enter", 200).scan).toBeUndefined();
    // A key after a short pause stays with the one before it; after a long
    // one the buffer starts again from it.
    expect(d.key("Digit5", 300)).toMatchObject({ burstLength: 1, dropped: false });
    expect(d.key("Digit6", 400)).toMatchObject({ burstLength: 2, runLength: 1, dropped: false, paused: true });
    expect(d.key("Digit7", 1000)).toMatchObject({ burstLength: 1, dropped: true });
    // An Enter that ends no scan drops what was held.
    expect(d.key("Enter", 1100)).toMatchObject({ burstLength: 0, dropped: true });
    expect(d.key("Enter", 1101)).toMatchObject({ burstLength: 0, dropped: false });
  });

  it.each([
    ["Digit0", { kind: "char", char: "0" }],
    ["KeyZ", { kind: "char", char: "Z" }],
    ["ControlLeft", { kind: "modifier" }],
    ["CapsLock", { kind: "modifier" }],
    ["Tab", { kind: "modifier" }],
    ["Escape", { kind: "modifier" }],
    ["Backquote", { kind: "other" }],
  ])("classifies %s", (code, kind) => {
    expect(classifyKey(code)).toEqual(kind);
  });
});

// The window's listener in a page: keys are dispatched as the browser does
// (a character not held back goes into the focused field), stamped with
// their own times, as the operating system stamps them however busy the
// page is.
describe("scan keys in the page", () => {
  const CODE = "8690000000011";
  let looked: [string, boolean][];
  let enterPassed: number;
  let keys: ScanKeys;
  let codeField: HTMLInputElement;
  let other: HTMLInputElement;

  beforeEach(() => {
    vi.useFakeTimers();
    document.body.innerHTML = '<input id="code"><input id="other"><button id="none">x</button>';
    codeField = document.getElementById("code") as HTMLInputElement;
    other = document.getElementById("other") as HTMLInputElement;
    // This small DOM has no editing commands: the held keys go back through
    // the field's value instead.
    if (typeof document.execCommand !== "function") Object.assign(document, { execCommand: () => false });
    looked = [];
    enterPassed = 0;
    keys = new ScanKeys({ onScan: (c, s) => looked.push([c, s]), status: new ScanStatusStore(), codeField: () => codeField });
    keys.start();
  });
  afterEach(() => {
    keys.stop();
    vi.useRealTimers();
  });

  const press = (code: string, key: string, at: number) => {
    const target = document.activeElement ?? document.body;
    const e = new KeyboardEvent("keydown", { code, key, bubbles: true, cancelable: true });
    Object.defineProperty(e, "timeStamp", { value: at });
    target.dispatchEvent(e);
    if (e.defaultPrevented) return;
    if (key === "Enter") enterPassed++;
    else if (key.length === 1 && target instanceof HTMLInputElement) target.value += key;
  };
  // The code's keys and Enter: `gap` ms apart, with `stalls` ms more before
  // the keys at those places; timers run between keys as they would.
  const type = (text: string, gap: number, stalls: Record<number, number> = {}, start = 1000, layout: Record<string, string> = {}) => {
    let at = start;
    [...text, "\r"].forEach((ch, i) => {
      if (i > 0) at += gap + (stalls[i] ?? 0);
      vi.advanceTimersByTime(Math.min(gap + (stalls[i] ?? 0), 100));
      if (ch === "\r") press("Enter", "Enter", at);
      else if (ch === "-") press("Minus", layout[ch] ?? "-", at);
      else press(`Digit${ch}`, ch, at);
    });
    return at;
  };

  const timings: [string, number, Record<number, number>][] = [
    ["8 ms a key", 8, {}],
    ["8 ms, a stall after the first key", 8, { 1: 80 }],
    ["8 ms, stalls after the second and the ninth key", 8, { 2: 150, 9: 60 }],
    ["8 ms, a stall before Enter", 8, { 13: 45 }],
    ["30 ms a key", 30, {}],
    ["30 ms, a stall after the first key", 30, { 1: 200 }],
    ["30 ms, stalls after the third and the last key", 30, { 3: 90, 12: 40 }],
    ["120 ms a key", 120, {}],
    ["120 ms, two keys bunched", 120, { 5: -115, 6: -110 }],
    ["120 ms, three keys and Enter bunched at the end", 120, { 11: -116, 12: -116, 13: -116 }],
  ];

  it.each(timings)("in the code field, %s: one lookup of the whole code, the field emptied", (_, gap, stalls) => {
    codeField.focus();
    type(CODE, gap, stalls);
    expect(looked.map(([c]) => c)).toEqual([CODE]);
    expect(codeField.value).toBe("");
    expect(enterPassed).toBe(0);
  });

  it.each(timings)("twenty codes in a row in the code field, %s: twenty lookups, none cut", (_, gap, stalls) => {
    codeField.focus();
    let at = 1000;
    for (let i = 0; i < 20; i++) at = type(CODE.slice(0, 12) + String(i % 3 + 1), gap, stalls, at + gap);
    expect(looked.map(([c]) => c)).toEqual(Array.from({ length: 20 }, (_, i) => CODE.slice(0, 12) + String(i % 3 + 1)));
    expect(codeField.value).toBe("");
  });

  it.each(timings.filter(([, gap]) => gap < 100))("in another field, %s: the whole code is scanned, the field as it was", (_, gap, stalls) => {
    other.value = "12";
    other.focus();
    type(CODE, gap, stalls);
    vi.advanceTimersByTime(500);
    expect(looked).toEqual([[CODE, true]]);
    expect(other.value).toBe("12");
    expect(enterPassed).toBe(0);
  });

  it.each(timings.filter(([, gap]) => gap < 100))("with no field focused, %s: the whole code is scanned", (_, gap, stalls) => {
    (document.getElementById("none") as HTMLButtonElement).focus();
    type(CODE, gap, stalls);
    expect(looked).toEqual([[CODE, true]]);
  });

  it("a person's keys in another field stay there and their Enter goes on", () => {
    other.focus();
    type("1250", 150);
    vi.advanceTimersByTime(500);
    expect(looked).toEqual([]);
    expect(other.value).toBe("1250");
    expect(enterPassed).toBe(1);
  });

  it("a person's keys after a key elsewhere, two of them bunched, all reach the field they were typed in", () => {
    (document.getElementById("none") as HTMLButtonElement).focus();
    press("Space", " ", 1000);
    other.focus();
    type("20050", 60, { 2: -50 }, 1100);
    vi.advanceTimersByTime(500);
    expect(other.value).toBe("20050");
    expect(looked).toEqual([]);
  });

  it("a scan right after a person's keys in another field: the keys stay there, the code is looked up whole", () => {
    other.focus();
    press("Digit1", "1", 1000);
    press("Digit2", "2", 1060);
    press("Digit5", "5", 1120);
    type(CODE, 8, {}, 1180);
    vi.advanceTimersByTime(500);
    expect(looked).toEqual([[CODE, true]]);
    expect(other.value).toBe("125");
  });

  it("in the code field a scan is read by its keys, a person's typing as the field shows it", () => {
    codeField.focus();
    // A layout that makes "*" of the minus key.
    type("869-1", 8, {}, 1000, { "-": "*" });
    type("869-1", 150, {}, 3000, { "-": "*" });
    expect(looked).toEqual([
      ["869-1", true],
      ["869*1", false],
    ]);
  });

  it("a person's keys in the code field, then a scan: one lookup of everything typed since the last", () => {
    codeField.focus();
    press("Digit1", "1", 100);
    press("Digit2", "2", 400);
    type("869", 8, {}, 5000);
    expect(looked).toEqual([["12869", true]]);
    expect(codeField.value).toBe("");
  });

  it("an empty Enter in the code field goes on to the field", () => {
    codeField.focus();
    press("Enter", "Enter", 100);
    expect(looked).toEqual([]);
    expect(enterPassed).toBe(1);
  });
});
