// The till's keys. Function keys work everywhere, also in a field or with a
// dialog open; the line keys only when no dialog is open and no field has
// the focus, or the focus is in the empty barcode field (marked with
// data-till-line-keys), where the cashier stands all day: there the arrows,
// +, − and Delete act on the cart and typed characters still go to the field.
// Escape closes the dialogs and takes the cashier back to the barcode field.
// A till key acts only on its own: with Ctrl, Alt or Super held it is not the
// till's (Alt+F8 makes no sale, Ctrl+F12 clears nothing).
import { useEffect, useRef } from "react";
import { keyPlace } from "./fieldRest";

export interface TillKeyHandlers {
  onOpenCatalog: () => void;
  onOpenQuantity: () => void;
  onOpenDiscount: () => void;
  onToggleCustomerDisplay: () => void;
  onQuickCashPayment: () => void;
  onCardPayment: () => void;
  onSelectCustomer: () => void;
  onCancelCart: () => void;
  onCloseModal: () => void;
  onNavigateUp: () => void;
  onNavigateDown: () => void;
  onDeleteSelectedLine: () => void;
  onIncrementQuantity: () => void;
  onDecrementQuantity: () => void;
  // After Escape: the focus back where the cashier scans.
  onReturnFocus: () => void;
}

const FUNCTION_KEYS: Record<string, keyof TillKeyHandlers> = {
  F1: "onOpenCatalog",
  F2: "onOpenQuantity",
  F3: "onOpenDiscount",
  F4: "onToggleCustomerDisplay",
  F8: "onQuickCashPayment",
  F9: "onCardPayment",
  F10: "onSelectCustomer",
  F12: "onCancelCart",
};

export const withModifier = (e: KeyboardEvent) => e.ctrlKey || e.altKey || e.metaKey;

function inField(target: EventTarget | null): boolean {
  const el = target instanceof HTMLElement ? target : null;
  if (!el) return false;
  const tag = el.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || el.isContentEditable;
}

// The empty barcode field lends the line keys to the cart (Backspace stays
// the field's own: one press too many while correcting must not drop a line).
function emptyLineKeyField(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement && target.dataset.tillLineKeys !== undefined && target.value === "";
}

export function lineKeyHandler(e: KeyboardEvent): keyof TillKeyHandlers | null {
  switch (e.code) {
    case "ArrowUp":
      return "onNavigateUp";
    case "ArrowDown":
      return "onNavigateDown";
    case "Delete":
    case "Backspace":
      return "onDeleteSelectedLine";
    case "NumpadAdd":
      return "onIncrementQuantity";
    case "NumpadSubtract":
      return "onDecrementQuantity";
    case "Equal":
      return e.key === "+" ? "onIncrementQuantity" : null;
    case "Minus":
      return e.key === "-" ? "onDecrementQuantity" : null;
    default:
      return null;
  }
}

export function useTillKeys({
  handlers,
  enabled = true,
  isModalOpen,
}: {
  handlers: TillKeyHandlers;
  enabled?: boolean;
  isModalOpen: boolean;
}) {
  const ref = useRef({ handlers, isModalOpen });
  ref.current = { handlers, isModalOpen };

  useEffect(() => {
    if (!enabled) return;
    const onKey = (e: KeyboardEvent) => {
      const { handlers: h, isModalOpen: modal } = ref.current;
      if (withModifier(e)) return;
      const fn = FUNCTION_KEYS[e.code];
      if (fn) {
        e.preventDefault();
        e.stopPropagation();
        h[fn]();
        return;
      }
      if (e.code === "Escape") {
        if (modal) h.onCloseModal();
        h.onReturnFocus();
        return;
      }
      // A key the scanner detector held back belongs to a scan.
      if (modal || e.defaultPrevented) return;
      const at = keyPlace(e);
      if (inField(at) && !(emptyLineKeyField(at) && e.code !== "Backspace")) return;
      const line = lineKeyHandler(e);
      if (line) {
        e.preventDefault();
        h[line]();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [enabled]);
}
