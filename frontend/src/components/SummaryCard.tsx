// A figure card of the back-office pages: title and badge, the figure, a note.
// The figure carries the test id "{testId}-value".
export function SummaryCard({ title, note, value, badge, testId }: {
  title: string;
  note: string;
  value: string;
  badge: string;
  testId: string;
}) {
  return (
    <div className="rounded-2xl border border-zinc-200 bg-white p-4" data-testid={testId}>
      <div className="flex items-start justify-between gap-2">
        <div className="text-xs font-semibold text-zinc-500">{title}</div>
        <span className="rounded-full bg-zinc-100 px-2 py-0.5 text-[10px] text-zinc-600">{badge}</span>
      </div>
      <div className="mt-2 text-2xl font-bold text-zinc-900" data-testid={`${testId}-value`}>
        {value}
      </div>
      <div className="mt-1 text-xs text-zinc-500">{note}</div>
    </div>
  );
}
