import { AlertTriangle, Info, Trash2, X } from "lucide-react";
import { type ReactNode, useCallback, useEffect, useRef, useState } from "react";
import { type ConfirmFn, ConfirmContext, type ConfirmRequest, type ConfirmType, resolveRequest } from "./context";

interface Pending {
  request: ReturnType<typeof resolveRequest>;
  resolve: (answer: boolean) => void;
}

const LOOK: Record<ConfirmType, { icon: typeof Info; tint: string; button: string }> = {
  danger: { icon: Trash2, tint: "bg-red-50 text-red-600", button: "bg-red-600 hover:bg-red-700" },
  warning: { icon: AlertTriangle, tint: "bg-amber-50 text-amber-600", button: "bg-amber-600 hover:bg-amber-700" },
  info: { icon: Info, tint: "bg-blue-50 text-blue-600", button: "bg-blue-600 hover:bg-blue-700" },
};

// One question at a time; questions asked while one is open wait their turn.
export function ConfirmProvider({ children }: { children: ReactNode }) {
  const [queue, setQueue] = useState<Pending[]>([]);
  const confirmRef = useRef<HTMLButtonElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const current = queue[0];

  const confirm = useCallback<ConfirmFn>(
    (request: ConfirmRequest | string) =>
      new Promise<boolean>((resolve) => {
        setQueue((q) => [...q, { request: resolveRequest(request), resolve }]);
      }),
    [],
  );

  const answer = useCallback(
    (value: boolean) => {
      if (!current) return;
      current.resolve(value);
      setQueue((q) => q.slice(1));
    },
    [current],
  );

  useEffect(() => {
    if (!current) return;
    const t = window.setTimeout(() => (confirmRef.current ?? cancelRef.current)?.focus(), 50);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        answer(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.clearTimeout(t);
      window.removeEventListener("keydown", onKey);
    };
  }, [current, answer]);

  const look = current ? LOOK[current.request.type] : null;
  const Icon = look?.icon ?? Info;

  return (
    <ConfirmContext.Provider value={confirm}>
      {children}
      {current && look && (
        <div
          className="fixed inset-0 z-[900] flex items-center justify-center bg-black/50 p-4"
          data-testid="confirm-backdrop"
          onMouseDown={(e) => {
            if (e.target === e.currentTarget) answer(false);
          }}
        >
          <div
            role="alertdialog"
            aria-modal="true"
            aria-labelledby="confirm-title"
            data-confirm-type={current.request.type}
            className="w-full max-w-md rounded-2xl bg-white p-6 shadow-2xl"
          >
            <div className="flex items-start gap-4">
              <div className={`rounded-full p-3 ${look.tint}`}>
                <Icon className="size-6" aria-hidden />
              </div>
              <div className="min-w-0 flex-1">
                <div className="flex items-start justify-between gap-2">
                  <h2 id="confirm-title" className="text-lg font-semibold text-zinc-900">
                    {current.request.title}
                  </h2>
                  <button
                    type="button"
                    title="Kapat"
                    aria-label="Kapat"
                    className="rounded p-1 text-zinc-400 hover:bg-zinc-100"
                    onClick={() => answer(false)}
                  >
                    <X className="size-4" aria-hidden />
                  </button>
                </div>
                <div className="confirm-message mt-2 text-sm whitespace-pre-line text-zinc-600">
                  {current.request.customContent ?? current.request.message}
                </div>
              </div>
            </div>
            <div className="mt-6 flex justify-end gap-2">
              <button
                ref={cancelRef}
                type="button"
                className="rounded-lg border border-zinc-200 px-4 py-2 text-sm font-medium text-zinc-700 hover:bg-zinc-50"
                onClick={() => answer(false)}
              >
                {current.request.cancelText}
              </button>
              {!current.request.cancelOnly && (
                <button
                  ref={confirmRef}
                  type="button"
                  data-confirm="yes"
                  className={`rounded-lg px-4 py-2 text-sm font-semibold text-white ${look.button}`}
                  onClick={() => answer(true)}
                >
                  {current.request.confirmText}
                </button>
              )}
            </div>
          </div>
        </div>
      )}
    </ConfirmContext.Provider>
  );
}
