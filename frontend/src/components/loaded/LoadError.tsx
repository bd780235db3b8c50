// How a page shows a load that failed: what could not be loaded, the core's
// text and a button that tries again. Nothing when there is no error.
import { AlertTriangle } from "lucide-react";

export function LoadError({ what, error, onRetry }: { what: string; error: string | null; onRetry?: () => void }) {
  if (error === null) return null;
  return (
    <div role="alert" data-testid="load-error" className="flex items-center justify-between gap-3 rounded-lg border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-800">
      <span className="flex items-center gap-2">
        <AlertTriangle className="size-4 shrink-0" aria-hidden />
        <span>
          <strong>{what} yüklenemedi:</strong> <span data-testid="load-error-text">{error}</span>
        </span>
      </span>
      {onRetry && (
        <button type="button" onClick={onRetry} className="rounded-md border border-red-300 bg-white px-3 py-1 text-xs font-semibold text-red-700 hover:bg-red-100">
          Tekrar Dene
        </button>
      )}
    </div>
  );
}
