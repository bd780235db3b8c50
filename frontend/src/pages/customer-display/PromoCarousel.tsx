// The promotion cards shown while the cart is empty.
import { ChevronLeft, ChevronRight } from "lucide-react";
import { PromoCardView } from "../../components/promo/PromoCardView";
import { usePromoCarousel } from "./usePromoCarousel";

export function PromoCarousel() {
  const { list, card, index, dwell, fading, paused, running, setPaused, choose } = usePromoCarousel();
  if (!card) return null;
  const many = list.length > 1;
  return (
    <div className="w-full max-w-5xl" data-testid="promo-carousel">
      <PromoCardView
        card={card}
        size="display"
        titleTestId="promo-title"
        data-testid="promo-card"
        data-promo-id={card.id}
        data-dwell={dwell}
        onMouseEnter={() => setPaused(true)}
        onMouseLeave={() => setPaused(false)}
        className={`transition-all duration-500 ${fading ? "-translate-y-1 scale-[0.99] opacity-0 blur-sm" : "opacity-100"}`}
        badges={
          <>
            <span className="text-xs text-white/70" data-testid="promo-position">
              {index + 1} / {list.length}
            </span>
            {paused && <span className="rounded-full bg-black/40 px-2 py-0.5 text-xs">Duraklatıldı</span>}
          </>
        }
      >
        <div className="absolute right-0 bottom-0 left-0 h-1 bg-white/10">
          <div
            key={`${index}-${list.length}-${card.id}`}
            data-testid="promo-progress"
            className="h-full w-0 bg-white/70"
            style={{
              animationName: "slideProgress",
              animationDuration: `${dwell}s`,
              animationTimingFunction: "linear",
              animationFillMode: "forwards",
              animationPlayState: !running || !many ? "paused" : "running",
            }}
          />
        </div>
      </PromoCardView>
      <div className="mt-4 flex items-center justify-center gap-3">
        {many && (
          <button type="button" title="Önceki Kart" aria-label="Önceki Kart" onClick={() => choose(index === 0 ? list.length - 1 : index - 1)} className="rounded-full bg-white/10 p-2 text-white hover:bg-white/20">
            <ChevronLeft className="size-4" aria-hidden />
          </button>
        )}
        {list.map((c, i) => (
          <button
            key={c.id}
            type="button"
            title={`${i + 1}. Karta Geç`}
            aria-label={`${i + 1}. Karta Geç`}
            onClick={() => choose(i)}
            className={`h-2 rounded-full transition-all ${i === index ? "w-8 bg-[#A66B49]" : "w-2 bg-white/30"}`}
          />
        ))}
        {many && (
          <button type="button" title="Sonraki Kart" aria-label="Sonraki Kart" onClick={() => choose(index + 1 >= list.length ? 0 : index + 1)} className="rounded-full bg-white/10 p-2 text-white hover:bg-white/20">
            <ChevronRight className="size-4" aria-hidden />
          </button>
        )}
      </div>
    </div>
  );
}
