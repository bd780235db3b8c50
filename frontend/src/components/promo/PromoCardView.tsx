// One promotion card as the customer sees it: its gradient, badge, title,
// subtitle and either its QR code or its note and icon. The customer display
// shows it large; the settings show the same card as a smaller preview.
import { Lock } from "lucide-react";
import type { HTMLAttributes, ReactNode } from "react";
import type { PromoCard } from "../../lib/promoCards";
import { QrImage } from "../qr/QrImage";
import { promoIcon } from "./promoIcons";

const LOOKS = {
  display: {
    box: "rounded-3xl p-8 shadow-2xl",
    row: "gap-6",
    text: "space-y-3",
    badge: "px-3 py-1 text-xs",
    title: "text-3xl font-bold",
    subtitle: "text-lg text-white/80",
    qrBox: "rounded-2xl p-2",
    qr: 132,
    note: "hidden text-right md:block",
    noteTitle: "font-semibold",
    noteSubtitle: "text-sm text-white/70",
    iconBox: "rounded-2xl p-4",
    icon: "size-10",
  },
  preview: {
    box: "rounded-2xl p-6 shadow-lg",
    row: "gap-4",
    text: "space-y-2",
    badge: "px-2.5 py-0.5 text-[11px]",
    title: "text-xl font-bold",
    subtitle: "text-sm text-white/80",
    qrBox: "rounded-xl p-1.5",
    qr: 80,
    note: "text-right",
    noteTitle: "text-sm font-semibold",
    noteSubtitle: "text-xs text-white/70",
    iconBox: "rounded-xl p-3",
    icon: "size-7",
  },
} as const;

export function PromoCardView({
  card,
  size,
  titleTestId,
  badges,
  children,
  className,
  ...rest
}: {
  card: PromoCard;
  size: keyof typeof LOOKS;
  titleTestId: string;
  // Shown beside the card's own badge (the position in the list, a pause).
  badges?: ReactNode;
  // Laid over the card's foot (the display's progress bar).
  children?: ReactNode;
} & HTMLAttributes<HTMLDivElement>) {
  const look = LOOKS[size];
  const Icon = promoIcon(card.iconName);
  const Title = size === "display" ? "h2" : "div";
  return (
    <div {...rest} className={`relative overflow-hidden bg-linear-to-r ${card.color} ${look.box} text-white ${className ?? ""}`}>
      <div className={`flex items-center justify-between ${look.row}`}>
        <div className={`min-w-0 ${look.text}`}>
          <div className="flex items-center gap-3">
            <span className={`inline-flex items-center gap-1 rounded-full bg-white font-bold text-zinc-900 ${look.badge}`}>
              {card.isPermanent && <Lock className="size-3" aria-hidden />}
              {card.badge}
            </span>
            {badges}
          </div>
          <Title className={look.title} data-testid={titleTestId}>
            {card.title}
          </Title>
          <p className={look.subtitle}>{card.subtitle}</p>
        </div>
        {card.qrUrl ? (
          <div className={`shrink-0 bg-white ${look.qrBox}`}>
            <QrImage text={card.qrUrl} size={look.qr} alt="Kampanya Karekodu" />
          </div>
        ) : (
          <div className="flex shrink-0 items-center gap-3">
            <div className={look.note}>
              <div className={look.noteTitle}>{card.rightNoteTitle}</div>
              <div className={look.noteSubtitle}>{card.rightNoteSubtitle}</div>
            </div>
            <div className={`bg-white/15 ${look.iconBox}`}>
              <Icon className={look.icon} aria-hidden />
            </div>
          </div>
        )}
      </div>
      {children}
    </div>
  );
}
