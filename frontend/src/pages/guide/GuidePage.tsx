import { RotateCcw, Search } from "lucide-react";
import { useMemo, useState } from "react";
import { EVENTS, raise } from "../../services/keys";
import { displayedSection, searchGuide } from "./search";
import { GUIDE_SECTIONS } from "./sections";

export default function GuidePage() {
  const [chosen, setChosen] = useState("start");
  const [query, setQuery] = useState("");
  const [brokenImage, setBrokenImage] = useState<string | null>(null);
  const shown = useMemo(() => searchGuide(GUIDE_SECTIONS, query), [query]);
  const section = displayedSection(shown, chosen);

  return (
    <section className="mx-auto max-w-6xl" data-testid="guide-page">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold text-zinc-900">Kullanım Rehberi</h1>
          <p className="mt-1 text-sm text-zinc-500">Programın her bölümü, adım adım</p>
        </div>
        <button
          type="button"
          className="flex items-center gap-2 rounded-lg border border-zinc-200 bg-white px-4 py-2 text-sm font-medium text-zinc-700 hover:bg-zinc-50"
          onClick={() => raise(EVENTS.startTour)}
        >
          <RotateCcw className="size-4" aria-hidden />
          Turu yeniden başlat
        </button>
      </div>

      <div className="mt-6 grid grid-cols-[260px_1fr] gap-6">
        <aside className="flex flex-col gap-2">
          <label className="relative block">
            <Search className="absolute top-2.5 left-3 size-4 text-zinc-400" aria-hidden />
            <input
              type="search"
              placeholder="Rehberde ara"
              value={query}
              onChange={(e) => setQuery(e.target.value)}
              className="w-full rounded-lg border border-zinc-200 bg-white py-2 pr-3 pl-9 text-sm select-text"
            />
          </label>
          <div className="flex flex-col gap-1" data-testid="guide-list">
            {shown.length === 0 ? (
              <p className="px-3 py-2 text-sm text-zinc-500">Sonuç bulunamadı.</p>
            ) : (
              shown.map((sec) => (
                <button
                  key={sec.id}
                  type="button"
                  data-section={sec.id}
                  aria-current={section?.id === sec.id ? "true" : undefined}
                  className={`rounded-lg px-3 py-2 text-left text-sm ${
                    section?.id === sec.id ? "bg-zinc-900 font-semibold text-white" : "text-zinc-700 hover:bg-zinc-100"
                  }`}
                  onClick={() => setChosen(sec.id)}
                >
                  {sec.title}
                </button>
              ))
            )}
          </div>
        </aside>

        <article data-testid="guide-section" data-section={section?.id ?? ""} className="min-w-0">
          {section && (
            <div className="rounded-2xl border border-[#e8e8e4] bg-white p-6">
              <h2 className="text-xl font-semibold text-zinc-900">{section.title}</h2>
              <p className="mt-2 text-sm text-zinc-600">{section.intro}</p>
              {section.image && brokenImage !== section.image && (
                <img
                  src={section.image}
                  alt={section.imageAlt ?? section.title}
                  className="mt-4 w-full rounded-xl border border-[#e8e8e4]"
                  onError={() => setBrokenImage(section.image ?? null)}
                />
              )}
              <ol className="mt-5 flex flex-col gap-3">
                {section.steps.map((st, i) => (
                  <li key={st.title} className="flex gap-3 text-sm text-zinc-700">
                    <span className="flex size-6 shrink-0 items-center justify-center rounded-full bg-zinc-100 font-mono text-xs text-zinc-600">
                      {i + 1}
                    </span>
                    <span>
                      <strong className="font-semibold text-zinc-900">{st.title}: </strong>
                      {st.text}
                    </span>
                  </li>
                ))}
              </ol>
            </div>
          )}
        </article>
      </div>
    </section>
  );
}
