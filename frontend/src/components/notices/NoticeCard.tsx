import { AlertTriangle, CheckCircle2, Info, X, XCircle } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { formatKurusTrailing } from "../../lib/money";
import type { Notice, NoticeType } from "./context";

const TICK_MS = 25;
const LEAVE_MS = 280;
const COPIED_MS = 2200;

const LOOK: Record<NoticeType, { icon: typeof Info; ring: string; bar: string; text: string }> = {
  success: { icon: CheckCircle2, ring: "border-emerald-200", bar: "bg-emerald-500", text: "text-emerald-600" },
  error: { icon: XCircle, ring: "border-red-200", bar: "bg-red-500", text: "text-red-600" },
  warning: { icon: AlertTriangle, ring: "border-amber-200", bar: "bg-amber-500", text: "text-amber-600" },
  info: { icon: Info, ring: "border-blue-200", bar: "bg-blue-500", text: "text-blue-600" },
};

function amountText(amount: number | string): string {
  return typeof amount === "number" ? formatKurusTrailing(amount) : amount;
}

export function NoticeCard({ notice, onRemove }: { notice: Notice; onRemove: (id: string) => void }) {
  const [left, setLeft] = useState(1); // share of the duration still to run
  const [hovered, setHovered] = useState(false);
  const [leaving, setLeaving] = useState(false);
  const [copied, setCopied] = useState(false);
  const hoveredRef = useRef(false);
  hoveredRef.current = hovered;
  const timed = notice.duration > 0;

  // The bar runs down with the clock (ticks every 25 ms), and stands still
  // while the pointer rests on the notice.
  useEffect(() => {
    if (!timed || leaving) return;
    let last = Date.now();
    const timer = window.setInterval(() => {
      const now = Date.now();
      const elapsed = now - last;
      last = now;
      if (hoveredRef.current) return;
      setLeft((v) => Math.max(0, v - elapsed / notice.duration));
    }, TICK_MS);
    return () => window.clearInterval(timer);
  }, [timed, leaving, notice.duration]);

  useEffect(() => {
    if (timed && left <= 0 && !leaving) setLeaving(true);
  }, [timed, left, leaving]);

  useEffect(() => {
    if (!leaving) return;
    const t = window.setTimeout(() => onRemove(notice.id), LEAVE_MS);
    return () => window.clearTimeout(t);
  }, [leaving, notice.id, onRemove]);

  useEffect(() => {
    if (!copied) return;
    const t = window.setTimeout(() => setCopied(false), COPIED_MS);
    return () => window.clearTimeout(t);
  }, [copied]);

  const look = LOOK[notice.type];
  const Icon = look.icon;
  const isError = notice.type === "error";

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(`[${notice.title}]\n${notice.message}`);
      setCopied(true);
    } catch (e) {
      console.error("Panoya kopyalanamadı:", e);
    }
  };

  return (
    <div
      role={isError ? "alert" : "status"}
      data-notice-type={notice.type}
      data-notice-id={notice.id}
      data-leaving={leaving ? "true" : "false"}
      className={`pointer-events-auto overflow-hidden rounded-xl border bg-white shadow-lg transition-all duration-300 ${look.ring} ${
        leaving ? "translate-x-[120%] opacity-0" : "translate-x-0 opacity-100"
      }`}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <div className="flex gap-3 p-4">
        <Icon className={`mt-0.5 size-5 shrink-0 ${look.text}`} aria-hidden />
        <div className="min-w-0 flex-1">
          <div className="flex items-start justify-between gap-2">
            <p className="notice-title text-sm font-semibold text-zinc-900">{notice.title}</p>
            <button
              type="button"
              title="Kapat"
              aria-label="Kapat"
              className="notice-close rounded p-0.5 text-zinc-400 hover:bg-zinc-100 hover:text-zinc-700"
              onClick={() => setLeaving(true)}
            >
              <X className="size-4" aria-hidden />
            </button>
          </div>
          {notice.amount !== undefined && (
            <p className={`notice-amount mt-0.5 font-mono text-base font-semibold ${look.text}`}>
              {amountText(notice.amount)}
            </p>
          )}
          {isError ? (
            <pre className="notice-message mt-2 max-h-40 overflow-auto rounded-md bg-red-50 p-2 font-mono text-xs whitespace-pre-wrap break-words text-red-800 select-text">
              {notice.message}
            </pre>
          ) : (
            <p className="notice-message mt-1 text-sm whitespace-pre-line text-zinc-600">{notice.message}</p>
          )}
          {isError && (
            <div className="mt-2 flex items-center justify-between text-xs">
              <button
                type="button"
                title="Hata mesajını ve kodunu panoya kopyalar"
                className="rounded-md border border-red-200 px-2 py-1 font-medium text-red-700 hover:bg-red-50"
                onClick={copy}
              >
                {copied ? "Hata Kopyalandı ✓" : "Hatayı Kopyala"}
              </button>
              {timed && (
                <span className="notice-seconds font-mono text-zinc-500">
                  {hovered ? "Durduruldu" : `${Math.ceil((left * notice.duration) / 1000)}s`}
                </span>
              )}
            </div>
          )}
        </div>
      </div>
      <div className="h-1 w-full bg-zinc-100">
        <div className={`notice-progress h-full ${look.bar}`} style={{ width: `${(timed ? left : 1) * 100}%` }} />
      </div>
    </div>
  );
}
