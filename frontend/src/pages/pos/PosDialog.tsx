// The frame of the till's dialogs: a backdrop, a card with a title and an
// optional subtitle, and a close button.
import { X } from "lucide-react";
import type { ReactNode } from "react";

export function PosDialog({
  title,
  subtitle,
  onClose,
  children,
  width = "max-w-md",
  testId,
  z = "z-[500]",
}: {
  title: string;
  subtitle?: ReactNode;
  onClose: () => void;
  children: ReactNode;
  width?: string;
  testId?: string;
  z?: string;
}) {
  return (
    <div
      className={`fixed inset-0 ${z} flex items-center justify-center bg-black/50 p-4`}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-modal="true" aria-label={title} data-testid={testId} className={`flex max-h-full w-full ${width} flex-col rounded-2xl bg-white shadow-2xl`}>
        <header className="flex items-start justify-between gap-3 border-b border-zinc-100 px-5 py-4">
          <div>
            <h2 className="text-lg font-semibold text-zinc-900">{title}</h2>
            {subtitle && <p className="mt-0.5 text-sm text-zinc-500">{subtitle}</p>}
          </div>
          <button type="button" title="Kapat" aria-label="Kapat" onClick={onClose} className="rounded p-1 text-zinc-400 hover:bg-zinc-100">
            <X className="size-4" aria-hidden />
          </button>
        </header>
        <div className="min-h-0 flex-1 overflow-auto">{children}</div>
      </div>
    </div>
  );
}
