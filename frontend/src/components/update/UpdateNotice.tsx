import { Download } from "lucide-react";
import { useEffect, useState } from "react";
import { errorText } from "../../bridge";
import type { UpdateCheckResult, UpdateProgress } from "../../bridge/types";
import { UpdateService } from "../../services/update";

function stageLabel(stage: string | undefined): string {
  if (stage === "verifying") return "Doğrulanıyor...";
  if (stage === "installing") return "Kuruluyor ve yeniden başlatılıyor...";
  return "İndiriliyor...";
}

// Counts the notice's mounts (one per mount of the main layout).
let mounts = 0;

// Offers an available update once per mount of the main layout. Until then
// it leaves a hidden mark saying whether this mount's check has been answered
// (data-checked) and which mount it is (data-mount).
export function UpdateNotice() {
  const [mount] = useState(() => ++mounts);
  const [checked, setChecked] = useState(false);
  const [available, setAvailable] = useState<UpdateCheckResult | null>(null);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  const [deferred, setDeferred] = useState<string | null>(null);
  const [installing, setInstalling] = useState(false);
  const [failure, setFailure] = useState("");

  useEffect(() => {
    let alive = true;
    let stop: (() => void) | null = null;
    void (async () => {
      const unsubscribe = await UpdateService.onProgress((p) => {
        if (alive) setProgress(p);
      });
      if (!alive) {
        unsubscribe();
        return;
      }
      stop = unsubscribe;
      try {
        const result = await UpdateService.checkForUpdates();
        if (alive && result?.updateAvailable) setAvailable(result);
      } catch {
        // A failed check shows nothing.
      }
      if (alive) setChecked(true);
    })();
    return () => {
      alive = false;
      stop?.();
    };
  }, []);

  if (!available || (!available.mandatory && available.latestVersion === deferred)) {
    return <span hidden data-testid="update-check" data-checked={checked ? "yes" : "no"} data-mount={mount} />;
  }

  const install = async () => {
    setFailure("");
    setInstalling(true);
    try {
      await UpdateService.downloadAndInstallUpdate();
    } catch (e) {
      setInstalling(false);
      setFailure(errorText(e, "Güncelleme başlatılamadı."));
    }
  };

  const percent = progress?.percent ?? 0;
  const bar = progress ? Math.min(100, Math.max(0, percent)) : 5;

  return (
    <div
      className="fixed inset-0 z-[950] flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm"
      data-testid="update-notice"
    >
      <div role="dialog" aria-modal="true" className="w-full max-w-lg rounded-2xl bg-white p-6 shadow-2xl">
        <div className="flex items-start gap-4">
          <div className="rounded-full bg-emerald-50 p-3 text-emerald-600">
            <Download className="size-6" aria-hidden />
          </div>
          <div>
            <h2 className="text-lg font-semibold text-zinc-900">Yeni Güncelleme Mevcut: v{available.latestVersion}</h2>
            <p className="mt-0.5 font-mono text-xs text-zinc-500">Mevcut Sürüm: v{available.currentVersion}</p>
          </div>
        </div>
        {available.releaseNotes ? (
          <div className="update-notes mt-4 max-h-48 overflow-auto rounded-lg bg-zinc-100 p-3 text-sm whitespace-pre-line text-zinc-700">
            {available.releaseNotes}
          </div>
        ) : null}
        {installing && (
          <div className="mt-4" data-testid="update-progress">
            <div className="flex items-center justify-between text-sm">
              <span className="update-stage text-zinc-700">{stageLabel(progress?.stage)}</span>
              <span className="update-percent font-mono text-zinc-500">%{percent}</span>
            </div>
            <div className="mt-2 h-2 w-full overflow-hidden rounded-full bg-zinc-100">
              <div
                className="update-bar h-full rounded-full bg-emerald-500 transition-[width]"
                style={{ width: `${bar}%` }}
              />
            </div>
          </div>
        )}
        {failure && (
          <div className="update-failure mt-4 rounded-lg border border-rose-200 bg-rose-50 p-3 text-sm text-rose-700">
            {failure}
          </div>
        )}
        <div className="mt-6 flex justify-end gap-2">
          {!installing && !available.mandatory && (
            <button
              type="button"
              className="rounded-lg border border-zinc-200 px-4 py-2 text-sm font-medium text-zinc-700 hover:bg-zinc-50"
              onClick={() => setDeferred(available.latestVersion)}
            >
              Daha Sonra
            </button>
          )}
          <button
            type="button"
            disabled={installing}
            className="flex items-center gap-2 rounded-lg bg-emerald-600 px-4 py-2 text-sm font-semibold text-white hover:bg-emerald-700 disabled:opacity-60"
            onClick={install}
          >
            <Download className="size-4" aria-hidden />
            {installing ? "Güncelleniyor..." : "Şimdi Güncelle"}
          </button>
        </div>
      </div>
    </div>
  );
}
