// The customer display's promotion cards: a working list, interval and
// selection of its own, stored and sent to the open displays only by its
// own save.
import { Lock, Plus, RotateCcw, Save, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useConfirm } from "../../components/confirm";
import { useToast } from "../../components/notices";
import { PromoCardView } from "../../components/promo/PromoCardView";
import { promoIcon } from "../../components/promo/promoIcons";
import { normalisePromos, PERMANENT_PROMO_ID, PROMO_GRADIENTS, type PromoCard, type PromoIconName } from "../../lib/promoCards";
import { DEFAULT_PROMO_INTERVAL_SEC, defaultPromos, loadPromoInterval, loadPromos, savePromos } from "../../services/promoStore";
import { storageFailureText } from "../../services/storage";
import { Card, iconAction, iconSecondary, TextField } from "./ui";

export const SAVED_BANNER_MS = 3500;

const ICON_CHOICES: readonly { name: PromoIconName; label: string }[] = [
  { name: "Sparkles", label: "Yıldız / Işıltı" },
  { name: "Percent", label: "Yüzde / İndirim" },
  { name: "Tag", label: "Fiyat Etiketi" },
  { name: "ShoppingBag", label: "Alışveriş Çantası" },
  { name: "CreditCard", label: "Kredi Kartı" },
  { name: "ShieldCheck", label: "Güvenlik / Kalkan" },
];

const SPEEDS: readonly { sec: number; text: string }[] = [
  { sec: 6, text: "Her 6 saniyede bir (Hızlı)" },
  { sec: 10, text: "Her 10 saniyede bir (Standart - Önerilen)" },
  { sec: 14, text: "Her 14 saniyede bir (Yavaş - QR Okutma İçin İdeal)" },
  { sec: 20, text: "Her 20 saniyede bir (Uzun Süreli Gösterim)" },
];

const isFixed = (card: PromoCard | undefined) => card?.id === PERMANENT_PROMO_ID;
// The second card of a list, the first when there is only one.
const initialSelection = (list: readonly PromoCard[]) => (list[1] ?? list[0])?.id ?? PERMANENT_PROMO_ID;

function newCard(): PromoCard {
  return {
    id: `promo-${Date.now()}`,
    title: "Yeni Kampanya Başlığı",
    subtitle: "Müşteriye göstermek istediğiniz duyuru veya kampanya detayları.",
    badge: "FIRSAT",
    color: PROMO_GRADIENTS[0]!.value,
    iconName: "Sparkles",
    rightNoteTitle: "Özel Fırsat",
    rightNoteSubtitle: "Mağazamızda",
  };
}

function Preview({ card }: { card: PromoCard }) {
  return <PromoCardView card={card} size="preview" titleTestId="promo-preview-title" data-testid="promo-preview" />;
}

export function PromosSection() {
  const toast = useToast();
  const { confirm } = useConfirm();
  const [list, setList] = useState<PromoCard[]>(loadPromos);
  const [intervalSec, setIntervalSec] = useState(loadPromoInterval);
  const [selectedId, setSelectedId] = useState(() => initialSelection(list));
  const [banner, setBanner] = useState(false);
  const bannerTimer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(bannerTimer.current), []);

  const selected = list.find((c) => c.id === selectedId) ?? list[0]!;

  const change = (patch: Partial<PromoCard>) =>
    setList((l) => l.map((c) => (c.id === selected.id && !isFixed(c) ? { ...c, ...patch } : c)));

  const setQr = (value: string) => {
    const url = value.trim();
    setList((l) =>
      l.map((c) => {
        if (c.id !== selected.id || isFixed(c)) return c;
        const { qrUrl: _old, ...rest } = c;
        return url === "" ? rest : { ...rest, qrUrl: url };
      }),
    );
  };

  const add = () => {
    const card = newCard();
    setList((l) => [...l, card]);
    setSelectedId(card.id);
  };

  const remove = async (card: PromoCard) => {
    if (isFixed(card)) {
      toast.warning("Sabit Kart", "Pelvaro resmi tanıtım kartı sabittir, silinemez.");
      return;
    }
    const yes = await confirm({
      title: "Tanıtım Kartını Sil",
      message: "Bu tanıtım kartını silmek istediğinize emin misiniz?",
      confirmText: "Sil",
      cancelText: "Vazgeç",
      type: "danger",
    });
    if (!yes) return;
    const next = normalisePromos(list.filter((c) => c.id !== card.id));
    setList(next);
    if (card.id === selectedId) setSelectedId(next[0]!.id);
  };

  const resetToDefaults = async () => {
    const yes = await confirm({
      title: "Varsayılanlara Sıfırla",
      message: "Müşteri ekranı kartları varsayılan ayarlara sıfırlansın mı?",
      confirmText: "Sıfırla",
      cancelText: "Vazgeç",
      type: "warning",
    });
    if (!yes) return;
    const defaults = defaultPromos();
    setList(defaults);
    setIntervalSec(DEFAULT_PROMO_INTERVAL_SEC);
    setSelectedId(initialSelection(defaults));
  };

  const save = () => {
    const { saved, promos } = savePromos(list, intervalSec);
    if (!saved.ok) {
      toast.error("Kartlar Kaydedilemedi", `${storageFailureText(saved.error)} Müşteri ekranı önceki kartları göstermeye devam ediyor.`);
      return;
    }
    setList(promos);
    setBanner(true);
    window.clearTimeout(bannerTimer.current);
    bannerTimer.current = window.setTimeout(() => setBanner(false), SAVED_BANNER_MS);
  };

  const speeds = SPEEDS.some((s) => s.sec === intervalSec) ? SPEEDS : [...SPEEDS, { sec: intervalSec, text: `Her ${intervalSec} saniyede bir` }];
  const fixed = isFixed(selected);

  return (
    <div className="grid gap-6">
      <Card
        title="2. Ekran (Müşteri Ekranı) Tanıtım Kartları"
        chip="Canlı Eşzamanlı"
        line="Kasa sepeti boşken müşteriye gösterilen dönen kampanya kartlarını yapılandırın."
        action={
          <button type="button" className={iconAction} onClick={save}>
            <Save className="size-4" aria-hidden />
            Kartları Kaydet & Ekrana Uygula
          </button>
        }
      >
        {banner && (
          <div className="mb-4 rounded-xl border border-emerald-200 bg-emerald-50 p-3 text-sm text-emerald-800" data-testid="promos-saved">
            Tanıtım kartları başarıyla kaydedildi ve açık olan tüm 2. Müşteri Ekranlarına anında aktarıldı.
          </div>
        )}
        <div className="grid gap-6 lg:grid-cols-[340px_minmax(0,1fr)]">
          <div className="min-w-0">
            <div className="mb-2 flex items-center justify-between">
              <span className="text-sm font-semibold text-zinc-800">Slayt Kartları ({list.length})</span>
              <button type="button" className={iconSecondary} onClick={add}>
                <Plus className="size-4" aria-hidden />
                Yeni Kart Ekle
              </button>
            </div>
            <ul className="grid grid-cols-1 gap-2" data-testid="promo-list">
              {list.map((c) => (
                <li
                  key={c.id}
                  data-promo-row={c.id}
                  aria-selected={c.id === selected.id}
                  onClick={() => setSelectedId(c.id)}
                  className={`flex min-w-0 cursor-pointer items-start justify-between gap-2 rounded-xl border p-3 ${c.id === selected.id ? "border-zinc-900 bg-zinc-50" : "border-zinc-200 bg-white hover:bg-zinc-50"}`}
                >
                  <div className="min-w-0">
                    <span className="inline-flex items-center gap-1 rounded bg-zinc-900 px-1.5 py-0.5 text-[10px] font-bold text-white">
                      {isFixed(c) ? (
                        <>
                          <Lock className="size-3" aria-hidden />
                          PELVARO
                        </>
                      ) : (
                        c.badge || "ROZET"
                      )}
                    </span>
                    <div className="mt-1 truncate text-sm font-medium text-zinc-900">{c.title}</div>
                    <div className="truncate text-xs text-zinc-500">{c.subtitle}</div>
                  </div>
                  {isFixed(c) ? (
                    <span title="Sabit Pelvaro kartı silinemez" className="shrink-0 rounded bg-zinc-100 px-1.5 py-0.5 text-[10px] font-semibold text-zinc-600">
                      Sabit
                    </span>
                  ) : (
                    <button
                      type="button"
                      title="Kartı Sil"
                      aria-label="Kartı Sil"
                      className="shrink-0 rounded-lg p-1.5 text-rose-600 hover:bg-rose-50"
                      onClick={(e) => {
                        e.stopPropagation();
                        void remove(c);
                      }}
                    >
                      <Trash2 className="size-4" aria-hidden />
                    </button>
                  )}
                </li>
              ))}
            </ul>
          </div>
          <div className="grid content-start gap-5">
            {fixed ? (
              <div className="rounded-xl border border-amber-200 bg-amber-50 p-4 text-sm text-amber-900" data-testid="fixed-card-note">
                <div className="flex items-center gap-2 font-semibold">
                  <Lock className="size-4" aria-hidden />
                  Resmi Pelvaro Tanıtım Kartı (Sabit & QR Kodlu)
                </div>
                <p className="mt-1">
                  Bu kart, Pelvaro web uygulamasının adresini taşıyan canlı bir QR kod içerir ve müşteri ekranında kalıcı olarak döner. Değiştirilemez ve silinemez.
                </p>
              </div>
            ) : (
              <div className="grid gap-4 md:grid-cols-2" data-testid="promo-editor">
                <TextField label="Rozet / Etiket" name="badge" value={selected.badge} onChange={(v) => change({ badge: v })} />
                <TextField label="Ana Başlık" name="title" value={selected.title} onChange={(v) => change({ title: v })} />
                <div className="md:col-span-2">
                  <TextField label="Alt Başlık / Kampanya Mesajı" name="subtitle" value={selected.subtitle} onChange={(v) => change({ subtitle: v })} />
                </div>
                <div className="md:col-span-2">
                  <TextField label="Karekod (Canlı QR Kod) Web Bağlantısı" name="qrUrl" value={selected.qrUrl ?? ""} onChange={setQr} />
                  <p className="mt-1 text-xs text-zinc-500">
                    Doldurulduğunda müşteri ekranında telefon kamerasıyla anında okutulabilen gerçek canlı QR kodu üretilir.
                  </p>
                </div>
                <div className="md:col-span-2">
                  <span className="text-sm font-medium text-zinc-700">Kart Renk Teması</span>
                  <div className="mt-1 grid grid-cols-4 gap-2 md:grid-cols-7">
                    {PROMO_GRADIENTS.map((g) => (
                      <button
                        key={g.value}
                        type="button"
                        title={g.label}
                        aria-label={g.label}
                        aria-pressed={selected.color === g.value}
                        onClick={() => change({ color: g.value })}
                        className={`h-10 rounded-lg bg-linear-to-r ${g.value} ${selected.color === g.value ? "ring-2 ring-zinc-900 ring-offset-2" : ""}`}
                      />
                    ))}
                  </div>
                </div>
                <div className="md:col-span-2">
                  <span className="text-sm font-medium text-zinc-700">Kart İkonu</span>
                  <div className="mt-1 grid grid-cols-3 gap-2 md:grid-cols-6">
                    {ICON_CHOICES.map(({ name, label }) => {
                      const Icon = promoIcon(name);
                      return (
                        <button
                          key={name}
                          type="button"
                          title={label}
                          aria-pressed={selected.iconName === name}
                          onClick={() => change({ iconName: name })}
                          className={`flex flex-col items-center gap-1 rounded-lg border p-2 text-[11px] ${selected.iconName === name ? "border-zinc-900 bg-zinc-900 text-white" : "border-zinc-200 text-zinc-700 hover:bg-zinc-50"}`}
                        >
                          <Icon className="size-4" aria-hidden />
                          {label}
                        </button>
                      );
                    })}
                  </div>
                </div>
                <TextField label="Sağ Not (Üst)" name="rightNoteTitle" value={selected.rightNoteTitle} onChange={(v) => change({ rightNoteTitle: v })} />
                <TextField label="Sağ Not (Alt)" name="rightNoteSubtitle" value={selected.rightNoteSubtitle} onChange={(v) => change({ rightNoteSubtitle: v })} />
              </div>
            )}
            <label className="block">
              <span className="text-sm font-medium text-zinc-700">Otomatik Geçiş Hızı:</span>
              <select
                name="intervalSec"
                className="mt-1 w-full rounded-lg border border-zinc-200 bg-white px-3 py-2 text-sm"
                value={intervalSec}
                onChange={(e) => setIntervalSec(Number(e.target.value))}
              >
                {speeds.map((s) => (
                  <option key={s.sec} value={s.sec}>
                    {s.text}
                  </option>
                ))}
              </select>
            </label>
            <div>
              <div className="mb-2 text-sm font-medium text-zinc-700">Müşteri Ekranında Nasıl Görünecek? (Canlı Önizleme)</div>
              <Preview card={selected} />
            </div>
            <div className="flex flex-wrap justify-end gap-2">
              <button type="button" className={iconSecondary} onClick={() => void resetToDefaults()}>
                <RotateCcw className="size-4" aria-hidden />
                Varsayılan Kartlara Dön
              </button>
              <button type="button" className={iconAction} onClick={save}>
                <Save className="size-4" aria-hidden />
                Ayarları Kaydet
              </button>
            </div>
          </div>
        </div>
      </Card>
    </div>
  );
}
