import { X } from "lucide-react";
import type { ReactNode } from "react";

// A modal overlay for a page's dialog; Esc inside it closes it. `print` makes the dialog and its
// backdrop plain content when the page is printed.
export function Modal({
  title,
  subtitle,
  onClose,
  children,
  actions,
  wide = false,
  print = false,
  testId,
}: {
  title: string;
  subtitle?: ReactNode;
  onClose: () => void;
  children: ReactNode;
  actions?: ReactNode;
  wide?: boolean;
  print?: boolean;
  testId?: string;
}) {
  return (
    <div
      className={`fixed inset-0 z-40 flex items-center justify-center bg-black/40 p-4 ${print ? "modal-backdrop-print" : ""}`}
      data-testid={testId}
      // Esc closes the innermost dialog the focus is in, as its close button does.
      onKeyDown={(e) => {
        if (e.key !== "Escape" || e.defaultPrevented) return;
        e.preventDefault();
        e.stopPropagation();
        onClose();
      }}
    >
      <div
        role="dialog"
        aria-label={title}
        className={`flex max-h-full w-full flex-col overflow-hidden rounded-2xl bg-white shadow-xl ${wide ? "max-w-5xl" : "max-w-xl"} ${print ? "modal-dialog-print" : ""}`}
      >
        <div className="no-print flex items-start justify-between gap-4 border-b border-zinc-100 px-6 py-4">
          <div>
            <h2 className="text-lg font-semibold text-zinc-900">{title}</h2>
            {subtitle && <div className="mt-0.5 text-sm text-zinc-500">{subtitle}</div>}
          </div>
          <div className="flex items-center gap-2">
            {actions}
            <button type="button" title="Kapat" aria-label="Kapat" onClick={onClose} className="rounded-lg p-1.5 text-zinc-500 hover:bg-zinc-100">
              <X size={18} />
            </button>
          </div>
        </div>
        <div className="overflow-auto px-6 py-5">{children}</div>
      </div>
    </div>
  );
}

export const fieldClass =
  "mt-1 w-full rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm text-zinc-900 focus:border-zinc-400 focus:outline-none";
export const labelClass = "block text-xs font-semibold text-zinc-600";
