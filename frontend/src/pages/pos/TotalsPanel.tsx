// The amounts due, the receipt-level discount and the payment buttons.
import { Banknote, CreditCard, Percent, UserRound, X } from "lucide-react";
import { forwardRef, memo, useEffect, useState } from "react";
import type { AccountRow, CartTotals } from "../../bridge";
import { NumberField } from "../../components/NumberField";
import { formatKurus, minusMoney } from "../../lib/money";
import { decimalText } from "../../lib/numbers";
import { readDiscountEntry } from "./cart";

// The icons as elements made once: drawn again, a row or panel hands React
// the same element, and React leaves it as it is.
const percentIcon = <Percent className="size-3" aria-hidden />;
const clearIcon = <X className="size-4" aria-hidden />;
const cashIcon = <Banknote className="size-5" aria-hidden />;
const cardIcon = <CreditCard className="size-5" aria-hidden />;
const customerIcon = <UserRound className="size-4" aria-hidden />;

export interface TotalsPanelProps {
  receiptTotals: CartTotals | null;
  // The core could not price the last change: the amounts shown are the last
  // good ones, greyed, until a retry prices the cart.
  totalsError?: string | null;
  onRetryTotals?: () => void;
  // The cart changed and its totals are on their way: the amounts shown are
  // the last ones, not yet the cart's.
  pending?: boolean;
  globalDiscountTl: number;
  itemCount: number;
  isProcessing: boolean;
  selectedCustomer: AccountRow | null;
  onClearCustomer: () => void;
  onOpenCustomerModal: () => void;
  onQuickCash: () => void;
  onCardPayment: () => void;
  onOpenVeresiye: () => void;
  onOpenDiscountModal: () => void;
  onGlobalDiscountChange: (tl: number) => void;
}

const SHORTCUTS = [
  "[F1] Hızlı Arama",
  "[F2] Adet Belirle",
  "[F3] İskonto",
  "[F8] Hızlı Nakit",
  "[F9] Kredi Kartı",
  "[F12] Sepet Temizle",
  "[↑/↓] Satır Seç",
  "[Del] Kalem Sil",
];

export const TotalsPanel = memo(
  forwardRef<HTMLInputElement, TotalsPanelProps>(function TotalsPanel(p, discountRef) {
  const t = p.receiptTotals;
  const [text, setText] = useState(p.globalDiscountTl ? decimalText(p.globalDiscountTl) : "");
  // A discount set elsewhere (a restored draft, a cleared cart) shows here.
  useEffect(() => {
    setText((current) => (readDiscountEntry(current, null) === p.globalDiscountTl ? current : p.globalDiscountTl ? decimalText(p.globalDiscountTl) : ""));
  }, [p.globalDiscountTl]);
  const payOff = p.isProcessing || p.itemCount === 0;
  const c = p.selectedCustomer;
  const stale = Boolean(p.totalsError) && p.itemCount > 0;
  const pending = !stale && p.pending === true && p.itemCount > 0;

  return (
    // The amount due stays at the top and the payment buttons at the bottom
    // whatever the window's height; what lies between scrolls.
    <aside className="flex min-h-0 w-[320px] shrink-0 flex-col gap-2 2xl:w-[380px]" data-testid="totals-panel">
      <div className="shrink-0 rounded-2xl bg-zinc-900 px-4 py-3 text-white">
        <div className="flex items-center justify-between text-xs text-zinc-400">
          <span>Ödenecek Tutar</span>
          <span>{p.itemCount} Ürün</span>
        </div>
        <div
          className={`mt-1 text-3xl font-bold tracking-tight break-all 2xl:text-4xl ${stale || pending ? "opacity-40" : ""}`}
          data-testid="net-total"
          data-stale={stale ? "true" : undefined}
          data-pending={pending ? "true" : undefined}
        >
          {formatKurus(t?.net_total ?? 0)}
        </div>
        <div className="mt-1 flex items-center justify-between text-xs text-zinc-400">
          <span>KDV Dahil Toplam</span>
          {stale ? (
            <span className="text-amber-300">Tutar Güncel Değil</span>
          ) : pending ? (
            <span className="text-zinc-300">Tutar Hesaplanıyor...</span>
          ) : (
            <span className="text-emerald-400">Fiş Kesilmeye Hazır</span>
          )}
        </div>
      </div>
      <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto" data-testid="totals-details">
      {stale && (
        <div className="rounded-2xl border border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-900" role="alert" data-testid="totals-error">
          <div className="font-semibold">Tutarlar hesaplanamadı</div>
          <div className="text-xs">{p.totalsError}</div>
          <button type="button" onClick={p.onRetryTotals} className="mt-1 rounded-lg bg-amber-600 px-3 py-1 text-xs font-semibold text-white hover:bg-amber-700">
            Tekrar Dene
          </button>
        </div>
      )}

      <div className={`rounded-2xl border border-zinc-200 bg-white px-4 py-3 text-sm ${stale ? "opacity-50" : ""}`}>
        <dl className="space-y-1">
          <div className="flex justify-between gap-2">
            <dt className="shrink-0 text-zinc-500">Ara Toplam (Brüt):</dt>
            <dd className="min-w-0 truncate" data-testid="gross-total">{formatKurus(t?.gross_total ?? 0)}</dd>
          </div>
          <div className="flex justify-between gap-2">
            <dt className="shrink-0 text-zinc-500">Toplam İskonto:</dt>
            <dd className="min-w-0 truncate text-red-600" data-testid="discount-total">
              {t && t.total_discount > 0 ? minusMoney(t.total_discount) : formatKurus(0)}
            </dd>
          </div>
          <div className="flex justify-between gap-2">
            <dt className="shrink-0 text-zinc-500">KDV Hariç Matrah:</dt>
            <dd className="min-w-0 truncate" data-testid="taxable-total">{formatKurus(t?.tax_exclusive_total ?? 0)}</dd>
          </div>
          <div className="flex justify-between gap-2">
            <dt className="shrink-0 text-zinc-500">Toplam KDV:</dt>
            <dd className="min-w-0 truncate" data-testid="tax-total">{formatKurus(t?.tax_total ?? 0)}</dd>
          </div>
        </dl>
        {t && t.tax_groups.length > 0 && (
          <div className="mt-3 border-t border-zinc-100 pt-2 text-xs" data-testid="vat-groups">
            <div className="mb-1 font-semibold text-zinc-600">KDV Oran Grupları Dağılımı</div>
            {t.tax_groups.map((g) => (
              <div key={g.tax_rate} className="flex justify-between text-zinc-500">
                <span>
                  KDV {g.tax_rate_percent} (Matrah: {formatKurus(g.taxable_amount)})
                </span>
                <span>{formatKurus(g.tax_amount)}</span>
              </div>
            ))}
          </div>
        )}
        <div className="mt-2 border-t border-zinc-100 pt-2">
          <label htmlFor="global-discount-input" className="flex items-center justify-between text-xs font-semibold text-zinc-600">
            <span className="flex items-center gap-1">
              {percentIcon}
              Fiş Altı İskonto <span className="text-zinc-400">[F3]</span>
            </span>
            <button type="button" onClick={p.onOpenDiscountModal} className="text-[#A66B49] hover:underline">
              Düzenle
            </button>
          </label>
          <NumberField
            ref={discountRef}
            id="global-discount-input"
            value={text}
            placeholder="0,00"
            onChange={(typed) => {
              setText(typed);
              p.onGlobalDiscountChange(readDiscountEntry(typed, t));
            }}
            className="mt-1 w-full rounded-lg border border-zinc-200 px-3 py-1.5 text-right"
          />
        </div>
      </div>

      {c && (
        <div className="flex items-center justify-between rounded-2xl border border-[#A66B49]/30 bg-[#A66B49]/5 p-3 text-sm" data-testid="panel-customer">
          <div>
            <div className="font-semibold text-zinc-900">{c.name}</div>
            <div className="text-xs text-zinc-500">Mevcut Borç: {formatKurus(c.current_balance)}</div>
          </div>
          <button type="button" title="Müşteri seçimini kaldır" onClick={p.onClearCustomer} className="rounded p-1 text-zinc-400 hover:bg-zinc-100">
            {clearIcon}
          </button>
        </div>
      )}

      <div className="rounded-2xl border border-zinc-200 bg-white px-3 py-2 text-[11px] text-zinc-500">
        <div className="mb-0.5 font-semibold text-zinc-700">Kasa Kısayol Tuşları:</div>
        <div className="grid grid-cols-2 gap-x-2">
          {SHORTCUTS.map((s) => (
            <span key={s}>{s}</span>
          ))}
        </div>
      </div>
      </div>

      <div className="grid shrink-0 grid-cols-2 gap-2" data-testid="payment-buttons">
        <button
          type="button"
          title="Hemen nakit tahsilat yap ve fişi yazdır [F8]"
          disabled={payOff}
          onClick={p.onQuickCash}
          className="flex flex-col items-center gap-0.5 rounded-2xl bg-emerald-600 p-2 font-semibold text-white hover:bg-emerald-700 disabled:opacity-40"
        >
          {cashIcon}
          Hızlı Nakit
          <span className="text-[10px] font-normal opacity-80">[F8 Tuşu]</span>
        </button>
        <button
          type="button"
          title="Kredi kartı / YN ÖKC POS ile tahsil et [F9]"
          disabled={payOff}
          onClick={p.onCardPayment}
          className="flex flex-col items-center gap-0.5 rounded-2xl bg-indigo-600 p-2 font-semibold text-white hover:bg-indigo-700 disabled:opacity-40"
        >
          {cardIcon}
          Kredi Kartı
          <span className="text-[10px] font-normal opacity-80">[F9 Tuşu]</span>
        </button>
        <button
          type="button"
          title="Müşteri cari defterine veresiye satış kaydet [F10]"
          disabled={payOff}
          onClick={p.onOpenVeresiye}
          className="col-span-2 flex min-w-0 items-center justify-center gap-2 rounded-2xl border border-zinc-300 bg-white p-2 text-sm font-semibold text-zinc-800 hover:bg-zinc-50 disabled:opacity-40"
        >
          {customerIcon}
          <span className="truncate">{c ? `Veresiye Yaz: ${c.name}` : "Müşteri Cari / Veresiye Satış [F10]"}</span>
        </button>
      </div>

    </aside>
  );
}),
);
