import { Sparkles } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { CARD_HEIGHT, CARD_WIDTH, placeCard, type Rect } from "../../lib/tourPlacement";
import { EVENTS, KEYS } from "../../services/keys";
import { readStored, writeText } from "../../services/storage";
import { TOUR_STEPS } from "./steps";

const LOOK_EVERY_MS = 100;
const GIVE_UP_MS = 2000;
const RING = 6;

type Phase = { kind: "none" } | { kind: "welcome" } | { kind: "step"; index: number; direction: 1 | -1 };

const markerKey = (uid: string) => KEYS.onboardingDonePrefix + uid;

function tourDone(uid: string): boolean {
  const r = readStored(markerKey(uid));
  return !r.ok || r.value === "1";
}

// Keys that pages and the layout react to are swallowed while the tour runs.
function swallowed(e: KeyboardEvent): boolean {
  return /^F\d+$/.test(e.code) || e.code === "Delete" || e.code === "ArrowUp" || e.code === "ArrowDown";
}

export function OnboardingTour({ uid, onStart }: { uid: string | null; onStart: () => void }) {
  const navigate = useNavigate();
  const [phase, setPhase] = useState<Phase>({ kind: "none" });
  // The account whose first use was looked at (a hidden mark while closed).
  const [lookedAt, setLookedAt] = useState<string | null>(null);
  const [rect, setRect] = useState<Rect | null>(null);
  const [win, setWin] = useState({ w: window.innerWidth, h: window.innerHeight });
  const primaryRef = useRef<HTMLButtonElement>(null);
  const onStartRef = useRef(onStart);
  onStartRef.current = onStart;

  // First use of this account: the welcome card.
  useEffect(() => {
    setLookedAt(uid);
    if (!uid || tourDone(uid)) return;
    setPhase({ kind: "welcome" });
    onStartRef.current();
  }, [uid]);

  // The guide asks for the tour: straight to step 1.
  useEffect(() => {
    const start = () => {
      setPhase({ kind: "step", index: 0, direction: 1 });
      onStartRef.current();
    };
    window.addEventListener(EVENTS.startTour, start);
    return () => window.removeEventListener(EVENTS.startTour, start);
  }, []);

  const close = useCallback(() => {
    if (uid) writeText(markerKey(uid), "1");
    setPhase({ kind: "none" });
    setRect(null);
  }, [uid]);

  const phaseRef = useRef(phase);
  phaseRef.current = phase;
  const move = useCallback(
    (direction: 1 | -1) => {
      const p = phaseRef.current;
      if (p.kind !== "step") return;
      const next = p.index + direction;
      if (next < 0 || next >= TOUR_STEPS.length) {
        close();
        return;
      }
      setRect(null);
      setPhase({ kind: "step", index: next, direction });
    },
    [close],
  );

  const active = phase.kind !== "none";

  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (!swallowed(e)) return;
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [active]);

  useEffect(() => {
    if (!active) return;
    const onResize = () => setWin({ w: window.innerWidth, h: window.innerHeight });
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [active]);

  // Entering a step: open its route, then look for its target.
  const stepIndex = phase.kind === "step" ? phase.index : -1;
  const stepDirection = phase.kind === "step" ? phase.direction : 1;
  useEffect(() => {
    if (stepIndex < 0) return;
    const step = TOUR_STEPS[stepIndex];
    if (!step) return;
    navigate(step.route);
    const started = Date.now();
    let found: Element | null = null;
    // The ring follows its target while the step is shown: a page that
    // finishes loading (or shows a notice) after the target appeared moves it.
    const remeasure = () => {
      if (found && !found.isConnected) found = document.querySelector(`[data-tour="${step.target}"]`) ?? found;
      if (!found) return;
      const r = found.getBoundingClientRect();
      setRect((old) =>
        old && old.left === r.left && old.top === r.top && old.right === r.right && old.bottom === r.bottom
          ? old
          : { left: r.left, top: r.top, right: r.right, bottom: r.bottom },
      );
    };
    const timer = window.setInterval(() => {
      if (found) {
        remeasure();
        return;
      }
      const el = document.querySelector(`[data-tour="${step.target}"]`);
      if (el) {
        found = el;
        el.scrollIntoView({ block: "center", inline: "center" });
        remeasure();
      } else if (Date.now() - started >= GIVE_UP_MS) {
        window.clearInterval(timer);
        move(stepDirection);
      }
    }, LOOK_EVERY_MS);
    window.addEventListener("resize", remeasure);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("resize", remeasure);
    };
  }, [stepIndex, stepDirection, navigate, move]);

  useEffect(() => {
    if (phase.kind === "welcome" || (phase.kind === "step" && rect)) primaryRef.current?.focus();
  }, [phase, rect]);

  if (phase.kind === "none") {
    return uid && lookedAt === uid ? <span hidden data-testid="tour-closed" /> : null;
  }

  if (phase.kind === "welcome") {
    return (
      <div className="fixed inset-0 z-[800] flex items-center justify-center bg-black/60" data-testid="tour-welcome">
        <div className="w-[420px] rounded-2xl bg-white p-8 text-center shadow-2xl">
          <div className="mx-auto mb-4 flex size-14 items-center justify-center rounded-full bg-amber-50 text-[#a66b49]">
            <Sparkles className="size-7" aria-hidden />
          </div>
          <h2 className="text-xl font-semibold text-zinc-900">Pelvaro'ya hoş geldiniz</h2>
          <p className="mt-2 text-sm text-zinc-600">
            Programı birlikte gezelim. Ürün eklemekten satış yapmaya kadar her bölümü adım adım göstereceğiz. Yaklaşık 2
            dakika sürer.
          </p>
          <div className="mt-6 flex flex-col gap-2">
            <button
              ref={primaryRef}
              type="button"
              className="rounded-lg bg-zinc-900 px-4 py-2.5 text-sm font-semibold text-white hover:bg-zinc-800"
              onClick={() => setPhase({ kind: "step", index: 0, direction: 1 })}
            >
              Öğrenmeye başla
            </button>
            <button type="button" className="px-4 py-2 text-sm text-zinc-500 hover:text-zinc-800" onClick={close}>
              Şimdilik geç
            </button>
          </div>
        </div>
      </div>
    );
  }

  const step = TOUR_STEPS[phase.index]!;
  const n = phase.index + 1;
  const total = TOUR_STEPS.length;
  if (!rect) return <div className="fixed inset-0 z-[800] bg-black/50" data-testid="tour-dim" />;

  const pos = placeCard(rect, win.w, win.h);
  return (
    <div className="fixed inset-0 z-[800]" data-testid="tour" data-tour-step={step.id}>
      <div
        className="pointer-events-none fixed rounded-xl ring-2 ring-white"
        data-testid="tour-ring"
        style={{
          left: rect.left - RING,
          top: rect.top - RING,
          width: rect.right - rect.left + 2 * RING,
          height: rect.bottom - rect.top + 2 * RING,
          boxShadow: "0 0 0 9999px rgba(0,0,0,0.55)",
        }}
      />
      <div
        className="fixed flex flex-col rounded-2xl bg-white p-5 shadow-2xl"
        data-testid="tour-card"
        style={{ left: pos.left, top: pos.top, width: CARD_WIDTH, minHeight: CARD_HEIGHT }}
      >
        <p className="text-xs font-medium text-zinc-500">
          Adım {n} / {total}
        </p>
        <h3 className="mt-1 text-base font-semibold text-zinc-900">{step.title}</h3>
        <p className="mt-2 flex-1 text-sm text-zinc-600">{step.body}</p>
        <div className="mt-3 h-1 w-full rounded bg-zinc-100">
          <div className="h-full rounded bg-[#a66b49]" style={{ width: `${(n / total) * 100}%` }} />
        </div>
        <div className="mt-4 flex items-center justify-between">
          <button type="button" className="text-sm text-zinc-500 hover:text-zinc-800" onClick={close}>
            Turu bitir
          </button>
          <div className="flex gap-2">
            {n > 1 && (
              <button
                type="button"
                className="rounded-lg border border-zinc-200 px-3 py-1.5 text-sm hover:bg-zinc-50"
                onClick={() => move(-1)}
              >
                Geri
              </button>
            )}
            <button
              ref={primaryRef}
              type="button"
              className="rounded-lg bg-zinc-900 px-3 py-1.5 text-sm font-semibold text-white hover:bg-zinc-800"
              onClick={() => move(1)}
            >
              {n === total ? "Bitir" : "İleri"}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
