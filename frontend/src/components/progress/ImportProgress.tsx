// The progress of a running import: its message and percentage over a bar.
export function ImportProgress({ message, percent }: { message: string; percent: number }) {
  const p = Math.max(0, Math.min(100, Math.round(Number.isFinite(percent) ? percent : 0)));
  return (
    <div className="mt-4 text-left" data-testid="import-progress">
      <div className="flex justify-between text-xs text-zinc-600">
        <span>{message}</span>
        <span>{`%${p}`}</span>
      </div>
      <div className="mt-1 h-2 overflow-hidden rounded-full bg-zinc-100">
        <div className="h-full rounded-full bg-emerald-500 transition-all" style={{ width: `${p}%` }} />
      </div>
    </div>
  );
}
