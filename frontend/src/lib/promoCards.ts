// The customer display's promotion cards: the permanent card, the default
// list, the gradients the settings offer, and the normalising of any list
// the display takes in. Shared by the display and the settings pages.
import { MAKER_WEB_ORIGIN } from "../config";

export type PromoIconName = "Sparkles" | "Tag" | "Percent" | "ShoppingBag" | "ShieldCheck" | "CreditCard";

export interface PromoCard {
  id: string;
  title: string;
  subtitle: string;
  badge: string;
  color: string;
  iconName: PromoIconName | string;
  rightNoteTitle: string;
  rightNoteSubtitle: string;
  qrUrl?: string;
  isPermanent?: boolean;
}

export const PERMANENT_PROMO_ID = "pelvaro-permanent";

// The gradients the settings pages offer, by their labels.
export const PROMO_GRADIENTS: readonly { label: string; value: string }[] = [
  { label: "Pelvaro Kahve / Bronz", value: "from-[#A66B49] via-[#855437] to-zinc-950" },
  { label: "Zümrüt Yeşili", value: "from-emerald-800 via-teal-950 to-zinc-950" },
  { label: "Gece Mavisi / İndigo", value: "from-indigo-900 via-slate-900 to-zinc-950" },
  { label: "Bordo / Kızıl", value: "from-rose-900 via-zinc-900 to-zinc-950" },
  { label: "Altın Sarısı / Amber", value: "from-amber-700 via-amber-900 to-zinc-950" },
  { label: "Asil Mor / Mistik", value: "from-purple-900 via-zinc-900 to-zinc-950" },
  { label: "Koyu Grafit / Minimalist", value: "from-zinc-800 via-zinc-900 to-black" },
];

function hostOf(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}

const makerNote = { rightNoteSubtitle: hostOf(MAKER_WEB_ORIGIN), qrUrl: MAKER_WEB_ORIGIN };

export const PERMANENT_PROMO: Readonly<PromoCard> = Object.freeze({
  id: PERMANENT_PROMO_ID,
  title: "Pelvaro Bulut ERP & Kasa Otomasyonu",
  subtitle: "Barkod, dokunmatik hızlı satış, varyant & e-arşiv fatura yönetimi.",
  badge: "PELVARO RESMİ BULUT ERP",
  color: "from-[#A66B49] via-[#7d4d33] to-zinc-950",
  iconName: "ShieldCheck",
  rightNoteTitle: "Hemen İnceleyin",
  ...makerNote,
  isPermanent: true,
});

export const DEFAULT_PROMOS: readonly PromoCard[] = [
  PERMANENT_PROMO,
  {
    id: "promo-1",
    title: "2026 İlkbahar / Yaz Koleksiyonu",
    subtitle: "Yeni sezon premium kumaş polo ve gömlekler mağazamızda!",
    badge: "YENİ SEZON",
    color: "from-amber-700 via-amber-900 to-zinc-950",
    iconName: "Sparkles",
    rightNoteTitle: "Kataloğu İncele",
    ...makerNote,
  },
  {
    id: "promo-2",
    title: "Sezon & Triko Ürünlerinde %30 İndirim",
    subtitle: "2. ürüne özel sepette ek fırsatları kaçırmayın.",
    badge: "FIRSAT",
    color: "from-[#A66B49] via-[#855437] to-zinc-950",
    iconName: "Percent",
    rightNoteTitle: "Günün Fırsatı",
    ...makerNote,
  },
  {
    id: "promo-3",
    title: "Pelvaro Sadakat & Cari Puan",
    subtitle: "Telefon numaranız ile anında cari puan ve indirim kazanın.",
    badge: "SADAKAT",
    color: "from-emerald-800 via-teal-950 to-zinc-950",
    iconName: "ShoppingBag",
    rightNoteTitle: "Puan Biriktirin",
    ...makerNote,
  },
  {
    id: "promo-4",
    title: "Temassız ÖKC & Hızlı Tahsilat",
    subtitle: "Kredi kartı, nakit veya veresiye cari hesap kolaylığı.",
    badge: "GÜVENLİ ÖDEME",
    color: "from-indigo-900 via-slate-900 to-zinc-950",
    iconName: "CreditCard",
    rightNoteTitle: "Temassız & Hızlı",
    ...makerNote,
  },
];

// "tekstil" in any case, the dotted and dotless i both.
const TEXTILE = "teks[tT][iİıI]l";
const TITLE_WORD = new RegExp(`${TEXTILE}\\s*(?:&\\s*)?`, "giu");
const SUBTITLE_WORD = new RegExp(TEXTILE, "giu");

// The permanent card first, then every other card of the list in order,
// with the trade word in its texts replaced.
export function normalisePromos(list: unknown): PromoCard[] {
  const out: PromoCard[] = [{ ...PERMANENT_PROMO }];
  if (!Array.isArray(list)) return out;
  for (const raw of list) {
    if (raw === null || typeof raw !== "object") continue;
    const card = raw as PromoCard;
    if (card.id === PERMANENT_PROMO_ID || card.isPermanent === true) continue;
    out.push({
      ...card,
      title: typeof card.title === "string" ? card.title.replace(TITLE_WORD, "Sezon ") : card.title,
      subtitle: typeof card.subtitle === "string" ? card.subtitle.replace(SUBTITLE_WORD, "mağaza") : card.subtitle,
    });
  }
  return out;
}
