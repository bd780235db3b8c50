// The promotion cards shown while the cart is empty.
import { ChevronLeft, ChevronRight, Lock } from "lucide-react";
import { promoIcon } from "../../components/promo/promoIcons";
import { QrImage } from "../../components/qr/QrImage";
import { usePromoCarousel } from "./usePromoCarousel";

export function PromoCarousel() {
  const { list, card, index, dwell, fading, paused, running, setPaused, choose } = usePromoCarousel();
  if (!card) return null;
  const Icon = promoIcon(card.iconName);
  const many = list.length > 1;
  return (
    <div className="w-full max-w-5xl" data-testid="promo-carousel">
      <div
        data-testid="promo-card"
        data-promo-id={card.id}
        data-dwell={dwell}
        onMouseEnter={() => setPaused(true)}
        onMouseLeave={() => setPaused(false)}
        className={`relative overflow-hidden rounded-3xl bg-linear-to-r ${card.color} p-8 text-white shadow-2xl transition-all duration-500 ${fading ? "-translate-y-1 scale-[0.99] opacity-0 blur-sm" : "opacity-100"}`}
      >
        <div className="flex items-center justify-between gap-6">
          <div className="min-w-0 space-y-3">
            <div className="flex items-center gap-3">
              <span className="flex items-center gap-1 rounded-full bg-white px-3 py-1 text-xs font-bold text-zinc-900">
                {card.isPermanent && <Lock className="size-3" aria-hidden />}
                {card.badge}
              </span>
              <span className="text-xs text-white/70" data-testid="promo-position">
                {index + 1} / {list.length}
              </span>
              {paused && <span className="rounded-full bg-black/40 px-2 py-0.5 text-xs">Duraklatıldı</span>}
            </div>
            <h2 className="text-3xl font-bold" data-testid="promo-title">
              {card.title}
            </h2>
            <p className="text-lg text-white/80">{card.subtitle}</p>
          </div>
          {card.qrUrl ? (
            <div className="shrink-0 rounded-2xl bg-white p-2">
              <QrImage text={card.qrUrl} size={132} alt="Kampanya Karekodu" />
            </div>
          ) : (
            <div className="flex shrink-0 items-center gap-3">
              <div className="hidden text-right md:block">
                <div className="font-semibold">{card.rightNoteTitle}</div>
                <div className="text-sm text-white/70">{card.rightNoteSubtitle}</div>
              </div>
              <div className="rounded-2xl bg-white/15 p-4">
                <Icon className="size-10" aria-hidden />
              </div>
            </div>
          )}
        </div>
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
      </div>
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
