import { RefreshCw } from "lucide-react";
import { useEffect } from "react";
import { getOutboxStats } from "../../bridge/commands";
import type { OutboxStats } from "../../bridge/types";
import { LoadError, useLoaded } from "../../components/loaded";

const NO_STATS: OutboxStats = {
  pending_count: 0,
  synced_count: 0,
  failed_count: 0,
  dead_letter_count: 0,
  total_count: 0,
  last_error: null,
};

// How often the counts are read again while the section is open.
const REFRESH_MS = 15_000;

// The till's sales on their way to the head office: how many wait, how many
// the server refused for good (they stay in the database), and the last error.
export function OutboxPanel() {
  const stats = useLoaded(getOutboxStats, NO_STATS);
  const { reload } = stats;
  useEffect(() => {
    const tick = setInterval(() => void reload(), REFRESH_MS);
    return () => clearInterval(tick);
  }, [reload]);
  const { pending_count: pending, dead_letter_count: dead, last_error: lastError } = stats.data;
  // Nothing is shown before the first answer: zeros would read as "all sent".
  const answered = stats.data !== NO_STATS;

  return (
    <div className="rounded-2xl border border-[#e8e8e4] bg-white p-6" data-testid="outbox-panel">
      <div className="flex items-center justify-between gap-3">
        <h3 className="text-base font-semibold text-zinc-900">Merkeze Aktarım Kuyruğu</h3>
        <button
          type="button"
          className="inline-flex items-center gap-1 text-sm font-medium text-zinc-600 hover:underline"
          onClick={() => void reload()}
        >
          <RefreshCw size={14} className={stats.loading ? "animate-spin" : undefined} /> Yenile
        </button>
      </div>
      <LoadError what="Aktarım kuyruğu" error={stats.error} onRetry={() => void reload()} />
      {answered && (
        <>
          <dl className="mt-3 grid grid-cols-2 gap-3 text-sm">
            <div className="rounded-xl bg-zinc-50 px-4 py-3">
              <dt className="text-zinc-500">Gönderilmeyi bekleyen</dt>
              <dd className="text-xl font-semibold text-zinc-900" data-testid="outbox-pending">
                {pending}
              </dd>
            </div>
            <div className={`rounded-xl px-4 py-3 ${dead > 0 ? "bg-red-50" : "bg-zinc-50"}`}>
              <dt className={dead > 0 ? "text-red-700" : "text-zinc-500"}>Teslim edilemeyen</dt>
              <dd className={`text-xl font-semibold ${dead > 0 ? "text-red-700" : "text-zinc-900"}`} data-testid="outbox-dead">
                {dead}
              </dd>
            </div>
          </dl>
          <p className="mt-3 text-xs text-zinc-500" data-testid="outbox-summary">
            {pending === 0 && dead === 0
              ? "Tüm kayıtlar merkeze aktarıldı."
              : dead > 0
                ? "Sunucunun kalıcı olarak reddettiği kayıtlar silinmez, bu kasanın veritabanında saklanır."
                : "Bekleyen kayıtlar bağlantı düzeldiğinde otomatik olarak gönderilir."}
          </p>
          {lastError !== null && (
            <p className="mt-2 break-words rounded-lg bg-amber-50 px-3 py-2 text-xs text-amber-800" data-testid="outbox-last-error">
              Son hata: {lastError}
            </p>
          )}
        </>
      )}
    </div>
  );
}
