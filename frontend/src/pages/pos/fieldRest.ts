// The barcode field at rest. A focused text field with a caret in it keeps
// the web view running a frame loop that draws nothing (even with the caret
// steady), which on a till left alone all day costs several per cent of a
// core. So once the empty field has had the focus for a while with no key,
// it hands the focus back to the page and shows, through its data-resting
// mark, the same look with a drawn steady caret of its own. The first key
// brings the real focus back before anything else sees that key, so it lands
// where it would have: a typed character in the field, a line key or a scan
// as from the empty field. A press of the pointer or the focus going
// anywhere else ends the rest without taking the focus back.
import { type RefObject, useEffect } from "react";

export const REST_AFTER_MS = 20_000;

const MODIFIER = /^(Shift|Control|Alt|AltGraph|Meta|CapsLock|NumLock|OS)$/;

export class FieldRest {
  private timer: number | undefined;
  private resting: HTMLInputElement | null = null;

  constructor(
    private readonly field: () => HTMLInputElement | null,
    private readonly restAfterMs = REST_AFTER_MS,
  ) {}

  start(): void {
    window.addEventListener("keydown", this.onKey, true);
    window.addEventListener("pointerdown", this.onPointer, true);
    document.addEventListener("focusin", this.onFocusIn);
    document.addEventListener("focusout", this.onFocusOut);
    this.schedule();
  }

  stop(): void {
    window.removeEventListener("keydown", this.onKey, true);
    window.removeEventListener("pointerdown", this.onPointer, true);
    document.removeEventListener("focusin", this.onFocusIn);
    document.removeEventListener("focusout", this.onFocusOut);
    window.clearTimeout(this.timer);
    this.end(false);
  }

  get isResting(): boolean {
    return this.resting !== null;
  }

  private schedule(): void {
    window.clearTimeout(this.timer);
    this.timer = undefined;
    const el = this.field();
    if (!el || document.activeElement !== el) return;
    this.timer = window.setTimeout(() => {
      this.timer = undefined;
      if (document.activeElement !== el || el.value !== "" || !el.isConnected) return;
      this.resting = el;
      el.dataset.resting = "";
      el.blur();
    }, this.restAfterMs);
  }

  private end(focus: boolean): void {
    const el = this.resting;
    if (!el) return;
    this.resting = null;
    delete el.dataset.resting;
    // Not behind a dialog that opened meanwhile.
    if (focus && el.isConnected && !document.querySelector('[role="dialog"], [role="alertdialog"]')) el.focus();
  }

  private readonly onKey = (e: KeyboardEvent): void => {
    if (this.resting) {
      if (!MODIFIER.test(e.key)) this.end(true);
      return;
    }
    if (document.activeElement === this.field()) this.schedule();
  };

  private readonly onPointer = (): void => this.end(false);

  private readonly onFocusIn = (e: FocusEvent): void => {
    if (this.resting && e.target !== this.resting) this.end(false);
    this.schedule();
  };

  private readonly onFocusOut = (e: FocusEvent): void => {
    if (e.target === this.field()) {
      window.clearTimeout(this.timer);
      this.timer = undefined;
    }
  };
}

// Where a key acts: the focused element, also when the key's first listener
// just brought the focus back from the page (the event was aimed at the body).
export function keyPlace(e: KeyboardEvent): EventTarget | null {
  const focused = document.activeElement;
  return e.target === document.body && focused && focused !== document.body ? focused : e.target;
}

// Registered before the scanner detector, so its listener runs first.
export function useFieldRest(ref: RefObject<HTMLInputElement | null>): void {
  useEffect(() => {
    const rest = new FieldRest(() => ref.current);
    rest.start();
    return () => rest.stop();
  }, [ref]);
}
