import { type ReactNode, useCallback, useMemo, useState } from "react";
import { noticeId } from "../../lib/ids";
import { DEFAULT_DURATIONS, type Notice, type ShowToastInput, type ToastApi, ToastContext } from "./context";
import { NoticeCard } from "./NoticeCard";

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Notice[]>([]);

  const removeToast = useCallback((id: string) => {
    setToasts((list) => list.filter((t) => t.id !== id));
  }, []);

  const showToast = useCallback((input: ShowToastInput) => {
    const id = noticeId();
    const duration = input.duration ?? (input.type === "error" ? 8000 : 4500);
    const notice: Notice = { id, type: input.type, title: input.title, message: input.message, duration };
    if (input.amount !== undefined) notice.amount = input.amount;
    setToasts((list) => [...list, notice]);
    return id;
  }, []);

  const api = useMemo<ToastApi>(
    () => ({
      toasts,
      showToast,
      removeToast,
      success: (title, message, amount) =>
        showToast({ type: "success", title, message, amount, duration: DEFAULT_DURATIONS.success }),
      error: (title, message) => showToast({ type: "error", title, message, duration: DEFAULT_DURATIONS.error }),
      warning: (title, message) =>
        showToast({ type: "warning", title, message, duration: DEFAULT_DURATIONS.warning }),
      info: (title, message) => showToast({ type: "info", title, message, duration: DEFAULT_DURATIONS.info }),
    }),
    [toasts, showToast, removeToast],
  );

  return (
    <ToastContext.Provider value={api}>
      {children}
      {/* Below the header: a notice never covers the header's buttons, and a
          pointer on its way to them does not pause the countdown. */}
      <div
        className="pointer-events-none fixed top-20 right-4 z-[1000] flex w-[380px] flex-col gap-3 no-print"
        data-testid="notices"
      >
        {toasts.map((t) => (
          <NoticeCard key={t.id} notice={t} onRemove={removeToast} />
        ))}
      </div>
    </ToastContext.Provider>
  );
}
