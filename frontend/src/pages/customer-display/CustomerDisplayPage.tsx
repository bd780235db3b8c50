// The customer-facing window: the cart as the cashier builds it, and the
// promotion cards while it is empty. It only shows; it sends nothing.
import { Clock, Percent, ShieldCheck, ShoppingBag, Sparkles, Tag } from "lucide-react";
import { useEffect, useState } from "react";
import type { CustomerCartItem, CustomerCartPayload } from "../../bridge";
import { QrImage } from "../../components/qr/QrImage";
import { CLOCK_PLACEHOLDER, clockText } from "../../lib/clock";
import { formatKurusTrailing } from "../../lib/money";
import { vatRatePointText } from "../../lib/rates";
import { cleanStoreName, receiptUrl, totalPieces } from "./displayText";
import { PromoCarousel } from "./PromoCarousel";
import { useCustomerCart } from "./useCustomerCart";
import { usePageVisible } from "./usePageVisible";

// Ticks only while the window is shown.
function useClock(): string {
  const [text, setText] = useState(CLOCK_PLACEHOLDER);
  const visible = usePageVisible();
  useEffect(() => {
    if (!visible) return;
    const tick = () => setText(clockText(new Date()));
    tick();
    const t = window.setInterval(tick, 1000);
    return () => window.clearInterval(t);
  }, [visible]);
  return text;
}

function Logo() {
  const [src, setSrc] = useState("/HeaderName2.png");
  return <img src={src} alt="Pelvaro Logo" className="h-10 object-contain" onError={() => setSrc((s) => (s === "/logo192.png" ? s : "/logo192.png"))} />;
}

export default function CustomerDisplayPage() {
  const { snapshot, highlight } = useCustomerCart();
  const clock = useClock();
  const items = Array.isArray(snapshot.items) ? snapshot.items : [];
  const idle = snapshot.is_cart_empty === true || items.length === 0;
  const t = snapshot.totals ?? { gross_total_kurus: 0, discount_total_kurus: 0, vat_total_kurus: 0, net_total_kurus: 0 };

  return (
    <div className="flex h-full flex-col bg-[#0c0c0e] text-white select-none" data-testid="customer-display">
      <header className="flex items-center justify-between border-b border-white/10 px-8 py-4">
        <div className="flex items-center gap-4">
          <Logo />
          <div>
            <div className="flex items-center gap-2">
              <span className="text-xl font-bold tracking-wide" data-testid="display-store">
                {cleanStoreName(snapshot.store_name).toLocaleUpperCase("tr-TR")}
              </span>
              <span className="rounded-full bg-[#A66B49]/30 px-2 py-0.5 text-xs text-[#e8b999]">Müşteri Ekranı</span>
            </div>
            <div className="text-sm text-white/60" data-testid="display-cashier">
              {snapshot.cashier_name || "Kasa #01"} • Hoş Geldiniz
            </div>
          </div>
        </div>
        <div className="flex items-center gap-4">
          <span className="flex items-center gap-2 font-mono text-lg" data-testid="display-clock">
            <Clock className="size-4" aria-hidden />
            {clock}
          </span>
          <span className="flex items-center gap-2 rounded-full bg-emerald-500/15 px-3 py-1 text-xs text-emerald-300">
            <span className="size-2 animate-pulse rounded-full bg-emerald-400" />
            Canlı POS İletişimi
          </span>
        </div>
      </header>

      <main className="min-h-0 flex-1 overflow-hidden p-8">
        {idle ? (
          <div className="flex h-full flex-col items-center justify-center gap-6 text-center" data-testid="display-idle">
            <span className="flex items-center gap-2 rounded-full bg-white/10 px-4 py-1 text-sm">
              <Sparkles className="size-4" aria-hidden />
              Keyifli Alışverişler Dileriz
            </span>
            <h1 className="text-4xl font-bold">Pelvaro Perakende Satış Deneyimi</h1>
            <p className="max-w-2xl text-white/60">
              Ürünleriniz kasamızda okutulduğunda kalem detayları, güncel indirimler ve KDV dökümü anlık olarak bu ekrana yansıtılacaktır.
            </p>
            <PromoCarousel />
          </div>
        ) : (
          <CartView snapshot={snapshot} items={items} highlight={highlight} />
        )}
      </main>

      <footer className="flex items-end justify-between gap-6 border-t border-white/10 px-8 py-5" data-testid="display-totals">
        <div className="flex gap-8 text-sm">
          <div>
            <div className="text-white/50">Ara Toplam</div>
            <div className="text-lg font-semibold">{formatKurusTrailing(t.gross_total_kurus)}</div>
          </div>
          {t.discount_total_kurus > 0 && (
            <div data-testid="display-discount">
              <div className="text-white/50">İskonto / İndirim</div>
              <div className="text-lg font-semibold text-rose-300">-{formatKurusTrailing(t.discount_total_kurus)}</div>
            </div>
          )}
          <div>
            <div className="text-white/50">Hesaplanan KDV</div>
            <div className="text-lg font-semibold">{formatKurusTrailing(t.vat_total_kurus)}</div>
          </div>
        </div>
        <div className="text-right">
          <div className="text-sm text-white/50">Ödenecek Toplam Tutar</div>
          <div className="text-5xl font-bold text-[#e8b999]" data-testid="display-net">
            {formatKurusTrailing(t.net_total_kurus)}
          </div>
        </div>
      </footer>
    </div>
  );
}

function CartView({ snapshot, items, highlight }: { snapshot: CustomerCartPayload; items: CustomerCartItem[]; highlight: boolean }) {
  const last = snapshot.last_scanned_item ?? null;
  return (
    <div className="grid h-full grid-cols-1 gap-6 lg:grid-cols-12" data-testid="display-cart">
      <div className="flex flex-col gap-4 lg:col-span-5">
        <div
          data-testid="display-last"
          data-highlight={highlight ? "true" : "false"}
          className={`rounded-3xl border p-6 transition-all duration-300 ${highlight ? "scale-[1.02] border-[#A66B49] shadow-[0_0_40px_rgba(166,107,73,0.45)]" : "border-white/10"} bg-white/5`}
        >
          <div className="flex items-center justify-between">
            <span className="flex items-center gap-2 text-sm text-white/60">
              <Tag className="size-4" aria-hidden />
              Son Okutulan Ürün
            </span>
            <span className="rounded-full bg-white/10 px-2 py-0.5 font-mono text-xs">{last ? last.sku : "SKU"}</span>
          </div>
          {last ? (
            <div className="mt-4 space-y-2">
              <div className="text-3xl font-bold" data-testid="display-last-name">
                {last.product_name}
              </div>
              {last.variant_details && <span className="inline-block rounded-full bg-white/10 px-2 py-0.5 text-xs">{last.variant_details}</span>}
              <div className="text-sm text-white/50">Birim Fiyatı & Adet</div>
              <div className="flex items-center gap-3">
                <span className="text-2xl font-semibold">{formatKurusTrailing(last.unit_price_kurus)}</span>
                <span className="rounded-full bg-[#A66B49]/30 px-2 py-0.5 text-sm">x {last.quantity} Adet</span>
              </div>
            </div>
          ) : (
            <p className="mt-4 text-white/50">Sepet kalemleri güncelleniyor...</p>
          )}
          <div className="mt-4 flex gap-2 text-xs text-white/60">
            <span className="flex items-center gap-1 rounded-full bg-white/5 px-2 py-1">
              <ShieldCheck className="size-3" aria-hidden />
              Orijinal Ürün Garantisi
            </span>
            <span className="flex items-center gap-1 rounded-full bg-white/5 px-2 py-1">
              <Percent className="size-3" aria-hidden />
              Fiş Altı İskonto Korumalı
            </span>
          </div>
        </div>
        <div className="flex items-center gap-3 rounded-2xl bg-white/5 p-3">
          <QrImage text={receiptUrl(snapshot)} size={42} alt="Canlı Fiş Karekodu" />
          <div>
            <div className="text-sm font-semibold">Dijital Fiş & E-Arşiv Karekodu</div>
            <div className="text-xs text-white/50">Telefonunuzla okutarak fişinizi anında cebinizde görüntüleyin</div>
          </div>
        </div>
      </div>
      <div className="flex min-h-0 flex-col rounded-3xl border border-white/10 bg-white/5 lg:col-span-7">
        <div className="flex items-center justify-between border-b border-white/10 px-5 py-3">
          <span className="flex items-center gap-2 font-semibold" data-testid="display-heading">
            <ShoppingBag className="size-4" aria-hidden />
            Alışveriş Sepeti ({items.length} Kalem)
          </span>
          <span className="text-sm text-white/60">
            Toplam Adet: <span data-testid="display-pieces">{totalPieces(snapshot)}</span>
          </span>
        </div>
        <ul className="min-h-0 flex-1 overflow-auto">
          {items.map((item, i) => (
            <li
              key={`${item.line_id}-${i}`}
              data-testid="display-row"
              data-current={last && item.line_id === last.line_id ? "true" : "false"}
              className={`flex items-center justify-between gap-4 border-b border-white/5 px-5 py-3 ${last && item.line_id === last.line_id ? "bg-[#A66B49]/15" : ""}`}
            >
              <div className="min-w-0">
                <div className="flex items-center gap-2">
                  <span className="text-white/40">{i + 1}.</span>
                  <span className="truncate font-medium">{item.product_name}</span>
                  <span className="rounded bg-white/10 px-1.5 text-[10px]">{vatRatePointText(item.tax_rate)} KDV</span>
                </div>
                <div className="text-xs text-white/50">{item.variant_details || item.sku}</div>
              </div>
              <div className="shrink-0 text-right">
                <div className="text-xs text-white/50">
                  {item.quantity} x {formatKurusTrailing(item.unit_price_kurus)}
                </div>
                <div className="font-semibold">{formatKurusTrailing(item.line_total_kurus)}</div>
              </div>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
