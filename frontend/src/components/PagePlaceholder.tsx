import type { ReactNode } from "react";

// A page whose screens are still being built: its heading, a line of text and
// the buttons other parts of the program point at (the tour's marks).
export function PagePlaceholder({ title, subtitle, actions }: { title: string; subtitle: string; actions?: ReactNode }) {
  return (
    <section className="mx-auto max-w-6xl">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold text-zinc-900">{title}</h1>
          <p className="mt-1 text-sm text-zinc-500">{subtitle}</p>
        </div>
        {actions && <div className="flex flex-wrap gap-2">{actions}</div>}
      </div>
      <div className="mt-8 rounded-2xl border border-dashed border-[#e8e8e4] bg-white p-10 text-center text-sm text-zinc-500">
        Bu bölüm hazırlanıyor.
      </div>
    </section>
  );
}

export const actionButton =
  "rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white hover:bg-zinc-800 disabled:opacity-60";
export const secondaryButton =
  "rounded-lg border border-zinc-200 bg-white px-4 py-2 text-sm font-medium text-zinc-700 hover:bg-zinc-50";
