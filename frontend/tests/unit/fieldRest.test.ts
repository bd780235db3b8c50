import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FieldRest, keyPlace } from "../../src/pages/pos/fieldRest";

let field: HTMLInputElement;
let other: HTMLInputElement;
let rest: FieldRest;

const key = (k: string, target: EventTarget = document.activeElement ?? document.body) => {
  const e = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true });
  target.dispatchEvent(e);
  return e;
};

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = '<input id="f"><input id="o">';
  field = document.getElementById("f") as HTMLInputElement;
  other = document.getElementById("o") as HTMLInputElement;
  field.focus();
  rest = new FieldRest(() => field, 1000);
  rest.start();
});
afterEach(() => {
  rest.stop();
  vi.useRealTimers();
});

describe("the barcode field at rest", () => {
  it("rests only after the quiet time, each key starting it again", () => {
    vi.advanceTimersByTime(900);
    key("a");
    vi.advanceTimersByTime(900);
    expect(rest.isResting).toBe(false);
    expect(document.activeElement).toBe(field);
    vi.advanceTimersByTime(200);
    expect(rest.isResting).toBe(true);
    expect(field.dataset.resting).toBe("");
    expect(document.activeElement).not.toBe(field);
  });

  it("a field holding text keeps the focus", () => {
    field.value = "869";
    vi.advanceTimersByTime(5000);
    expect(rest.isResting).toBe(false);
    expect(document.activeElement).toBe(field);
  });

  it.each<[string, () => void, boolean, boolean]>([
    ["a character key takes the focus back", () => void key("5"), true, false],
    ["a line key takes the focus back", () => void key("ArrowDown"), true, false],
    ["a modifier alone does not end the rest", () => void key("Shift"), false, true],
    ["a pointer press ends the rest without the focus", () => void window.dispatchEvent(new Event("pointerdown")), false, false],
    ["the focus elsewhere ends the rest", () => other.focus(), false, false],
  ])("%s", (_, act, focused, resting) => {
    vi.advanceTimersByTime(1000);
    expect(rest.isResting).toBe(true);
    act();
    expect(document.activeElement === field).toBe(focused);
    expect(rest.isResting).toBe(resting);
    expect(field.dataset.resting !== undefined).toBe(resting);
  });

  it("a key with a dialog open ends the rest but leaves the focus alone", () => {
    vi.advanceTimersByTime(1000);
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    document.body.appendChild(dialog);
    key("5");
    expect(rest.isResting).toBe(false);
    expect(document.activeElement).not.toBe(field);
  });

  it("a key aimed at the body acts where its first listener put the focus", () => {
    vi.advanceTimersByTime(1000);
    let place: EventTarget | null = null;
    window.addEventListener("keydown", (e) => (place = keyPlace(e)), { once: true });
    key("5", document.body);
    expect(place).toBe(field);
    // A key aimed at an element stays that element's.
    window.addEventListener("keydown", (e) => (place = keyPlace(e)), { once: true });
    key("5", other);
    expect(place).toBe(other);
  });

  it("stops cleanly: no rest after stop, and the mark is taken off", () => {
    vi.advanceTimersByTime(1000);
    rest.stop();
    expect(field.dataset.resting).toBeUndefined();
    field.focus();
    vi.advanceTimersByTime(5000);
    expect(document.activeElement).toBe(field);
  });
});
