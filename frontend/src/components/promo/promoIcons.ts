// The icons a promotion card can carry, by the name stored in the card; an
// unknown name draws the card icon.
import { CreditCard, type LucideIcon, Percent, ShieldCheck, ShoppingBag, Sparkles, Tag } from "lucide-react";
import type { PromoIconName } from "../../lib/promoCards";

export const PROMO_ICONS: Readonly<Record<PromoIconName, LucideIcon>> = {
  Sparkles,
  Tag,
  Percent,
  ShoppingBag,
  ShieldCheck,
  CreditCard,
};

export function promoIcon(name: string): LucideIcon {
  return PROMO_ICONS[name as PromoIconName] ?? CreditCard;
}
