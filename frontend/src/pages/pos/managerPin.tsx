// The question over a credit limit: the core's reason, and, when the core
// says a manager's PIN could let the sale through, a field for it. The PIN
// is held only until the question is answered; it is never shown or kept.
import { createElement, useEffect, useRef } from "react";
import type { ConfirmFn } from "../../components/confirm/context";

function PinField({ reason, error, onValue }: { reason: string; error: string | null; onValue: (pin: string) => void }) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    // After the dialog's own first focus (its confirm button).
    const t = window.setTimeout(() => field.current?.focus(), 80);
    return () => window.clearTimeout(t);
  }, []);
  const h = createElement;
  return h(
    "div",
    { className: "space-y-3" },
    h("p", { "data-testid": "limit-reason" }, reason),
    error ? h("p", { className: "font-semibold text-red-600", "data-testid": "pin-refused", role: "alert" }, error) : null,
    h(
      "label",
      { className: "block text-xs font-semibold text-zinc-700" },
      "Yönetici PIN Kodu",
      h("input", {
        ref: field,
        type: "password",
        inputMode: "numeric",
        autoComplete: "off",
        "data-testid": "manager-pin",
        className: "mt-1 w-full rounded-lg border border-zinc-300 px-3 py-2 text-lg tracking-widest",
        onChange: (e: { target: HTMLInputElement }) => onValue(e.target.value),
        onKeyDown: (e: KeyboardEvent) => {
          if (e.key !== "Enter") return;
          e.preventDefault();
          document.querySelector<HTMLButtonElement>('[role="alertdialog"] [data-confirm="yes"]')?.click();
        },
      }),
    ),
  );
}

// The PIN typed, or null when the cashier goes back (or no PIN can help).
export async function askManagerPin(confirm: ConfirmFn, reason: string, offered: boolean, error: string | null = null): Promise<string | null> {
  if (!offered) {
    await confirm({ title: "Kredi Limiti Aşımı", message: reason, cancelText: "Vazgeç", cancelOnly: true, type: "warning" });
    return null;
  }
  let pin = "";
  const ok = await confirm({
    title: "Kredi Limiti Aşımı",
    message: reason,
    customContent: createElement(PinField, { reason, error, onValue: (v: string) => (pin = v) }),
    confirmText: "PIN ile Onayla",
    cancelText: "Vazgeç",
    type: "warning",
  });
  return ok && pin.trim() !== "" ? pin : null;
}
