import { describe, expect, it } from "vitest";
import { classifyKey, ScannerDetector } from "../../src/pages/pos/scannerDetector";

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
    ["a 36 ms gap starts again from the later key", [["Digit1", 0], ["Digit2", 36], ["Digit3", 40], ["Enter", 45]], null],
    ["after a gap, the rest still scans", [["Digit9", 0], ["Digit1", 50], ["Digit2", 55], ["Digit3", 60], ["Enter", 65]], "123"],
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
    // A lone key after a pause is a person's: the buffer starts again from the next one.
    expect(d.key("Enter", 200).scan).toBeUndefined();
    expect(d.key("Digit5", 300)).toMatchObject({ burstLength: 1, dropped: false });
    expect(d.key("Digit6", 400)).toMatchObject({ burstLength: 1, dropped: true });
    // An Enter that ends no scan drops what was held.
    expect(d.key("Enter", 500)).toMatchObject({ burstLength: 0, dropped: true });
    expect(d.key("Enter", 501)).toMatchObject({ burstLength: 0, dropped: false });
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
