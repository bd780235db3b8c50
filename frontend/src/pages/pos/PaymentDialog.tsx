// Taking the money: card, cash with change, a transfer QR code, or the
// customer's current account.
import { Banknote, CreditCard, QrCode, UserRound } from "lucide-react";
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { AccountRow, PaymentMethod } from "../../bridge";
import { QrImage } from "../../components/qr/QrImage";
import { NumberField } from "../../components/NumberField";
import { TILL_METHODS, type TillMethodCode } from "../../generated/paymentMethods";
import { formatKurus, kurusDigits, parseLira } from "../../lib/money";
import { PosDialog } from "./PosDialog";
import { fastPayUrl } from "./sale";

// Each method with the key that chooses it while the dialog is open: the
// ledger's table of payment methods (src/generated), each with its icon.
const ICONS: Record<TillMethodCode, typeof CreditCard> = {
  CARD: CreditCard,
  CASH: Banknote,
  QR: QrCode,
  VERESIYE: UserRound,
};
const METHODS: { code: PaymentMethod; label: string; key: string; icon: typeof CreditCard }[] = TILL_METHODS.map((m) => ({
  code: m.code,
  label: m.label,
  key: m.tillKey,
  icon: ICONS[m.code],
}));

// The method a key chooses: the digit keys above the letters or on the pad.
function methodOfKey(code: string): PaymentMethod | null {
  const m = /^(?:Digit|Numpad)([0-9])$/.exec(code);
  return m ? (METHODS.find((x) => x.key === m[1])?.code ?? null) : null;
}

const inTextField = (t: EventTarget | null) => t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement;
const INSTALMENTS = [1, 2, 3, 6];
const CASH_PRESETS = [100, 200, 500, 1000];

export interface PaymentDialogProps {
  isOpen: boolean;
  netTotalKurus: number;
  // The cart changed and its totals are on their way: the amount shown is
  // not the one the sale would record, so nothing is confirmed until it is.
  pending?: boolean;
  initialMethod?: PaymentMethod;
  isProcessing: boolean;
  selectedCustomer: AccountRow | null;
  onOpenCustomerSelect: () => void;
  // `askedKurus`: the amount the dialog showed when the cashier confirmed.
  onConfirm: (
    method: PaymentMethod,
    instalments: number,
    cashReceivedKurus: number | undefined,
    customerId: string | undefined,
    askedKurus: number,
  ) => void;
  onClose: () => void;
}

export const PaymentDialog = memo(function PaymentDialog(p: PaymentDialogProps) {
  const [method, setMethod] = useState<PaymentMethod>(p.initialMethod ?? "CARD");
  const [instalments, setInstalments] = useState(1);
  const [received, setReceived] = useState("");
  // Whether the cashier has typed the amount received; until then it follows
  // the amount due.
  const typed = useRef(false);
  const confirmRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!p.isOpen) return;
    setMethod(p.initialMethod ?? "CARD");
    setInstalments(1);
    typed.current = false;
    setReceived(kurusDigits(p.netTotalKurus));
    const t = window.setTimeout(() => confirmRef.current?.focus(), 0);
    return () => window.clearTimeout(t);
    // Each opening starts afresh; the amount due is read at that moment.
    // (netTotalKurus is left out on purpose.)
  }, [p.isOpen, p.initialMethod]);

  // The amount due changed while the dialog asks (the cart was repriced): an
  // amount received the cashier did not type follows it.
  useEffect(() => {
    if (p.isOpen && !typed.current) setReceived(kurusDigits(p.netTotalKurus));
  }, [p.isOpen, p.netTotalKurus]);

  // A failed completion leaves the dialog open: the confirm button, disabled
  // while it ran, takes the focus again so Enter tries once more.
  useEffect(() => {
    if (p.isOpen && !p.isProcessing && document.activeElement === document.body) confirmRef.current?.focus();
  }, [p.isOpen, p.isProcessing]);

  const net = p.netTotalKurus;
  // The method keys choose a method and Enter confirms, wherever the focus is
  // in the dialog (a method picked with the mouse included); in the amount
  // field the digits are the amount's.
  const keysRef = useRef<(e: KeyboardEvent) => void>(() => {});
  // Enter after a choice confirms: the focus leaves the method's button, for
  // cash to the amount received (whose Enter confirms too). It moves as soon
  // as the choice is drawn, before the next key is handled.
  const chosen = useRef(false);
  useLayoutEffect(() => {
    if (!chosen.current) return;
    chosen.current = false;
    const amount = method === "CASH" ? document.getElementById("cash-received") : null;
    if (amount instanceof HTMLInputElement) {
      amount.focus();
      amount.select();
    } else confirmRef.current?.focus();
  });
  useEffect(() => {
    if (!p.isOpen) return;
    const onKey = (e: KeyboardEvent) => keysRef.current(e);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [p.isOpen]);
  const qrText = useMemo(() => (p.isOpen && method === "QR" ? fastPayUrl(net) : ""), [p.isOpen, method, net]);
  if (!p.isOpen) return null;

  const receivedKurus = Math.max(0, parseLira(received) ?? 0);
  const short = method === "CASH" && receivedKurus < net;
  const pending = p.pending === true;
  const c = p.selectedCustomer;
  const confirm = () => {
    if (pending) return;
    if (method === "VERESIYE" && !c) {
      p.onOpenCustomerSelect();
      return;
    }
    p.onConfirm(method, instalments, method === "CASH" ? receivedKurus : undefined, c?.id, net);
  };
  const choose = (m: PaymentMethod) => {
    chosen.current = true;
    setMethod(m);
  };
  keysRef.current = (e) => {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === "Enter") {
      if (inTextField(e.target)) return; // the amount field's own Enter confirms
      e.preventDefault();
      if (!p.isProcessing && !short && !pending) confirm();
      return;
    }
    const m = inTextField(e.target) ? null : methodOfKey(e.code);
    if (m) {
      e.preventDefault();
      choose(m);
    }
  };

  return (
    <PosDialog title="Tahsilat Ekranı [F9]" subtitle="Ödeme yöntemini ve parametrelerini belirleyin" onClose={p.onClose} width="max-w-lg" testId="payment-dialog">
      <div className="space-y-4 p-5">
        <div className="rounded-xl bg-zinc-900 p-4 text-white">
          <div className="text-xs text-zinc-400">Ödenecek Net Tutar</div>
          <div className={`text-3xl font-bold ${pending ? "opacity-40" : ""}`} data-testid="payment-net" data-pending={pending ? "true" : undefined}>
            {formatKurus(net)}
          </div>
          <div className="text-xs text-zinc-400">{pending ? "Tutar hesaplanıyor..." : "KDV Dahil"}</div>
        </div>
        <div className="grid grid-cols-4 gap-2">
          {METHODS.map((m) => (
            <button
              key={m.code}
              type="button"
              data-method={m.code}
              aria-pressed={method === m.code}
              aria-keyshortcuts={m.key}
              onClick={() => choose(m.code)}
              className={`flex flex-col items-center gap-1 rounded-xl border p-2 text-xs font-semibold ${method === m.code ? "border-[#A66B49] bg-[#A66B49]/10 text-[#7d4d33]" : "border-zinc-200 text-zinc-600"}`}
            >
              <m.icon className="size-4" aria-hidden />
              {m.label} [{m.key}]
            </button>
          ))}
        </div>

        {method === "CARD" && (
          <div>
            <div className="mb-1 text-sm font-medium text-zinc-700">Taksit Sayısı</div>
            <div className="flex gap-2">
              {INSTALMENTS.map((n) => (
                <button
                  key={n}
                  type="button"
                  aria-pressed={instalments === n}
                  onClick={() => setInstalments(n)}
                  className={`flex-1 rounded-lg border py-1.5 text-sm ${instalments === n ? "border-indigo-500 bg-indigo-50" : "border-zinc-200"}`}
                >
                  {n === 1 ? "Tek Çekim" : `${n} Taksit`}
                </button>
              ))}
            </div>
          </div>
        )}

        {method === "CASH" && (
          <div className="space-y-2">
            <label htmlFor="cash-received" className="text-sm font-medium text-zinc-700">
              Alınan Tutar (₺)
            </label>
            <NumberField
              id="cash-received"
              parse={parseLira}
              value={received}
              onChange={(text) => {
                typed.current = true;
                setReceived(text);
              }}
              onKeyDown={(e) => {
                // The amount typed, Enter takes the money as the confirm button would.
                if (e.key === "Enter" && !short && !p.isProcessing && !pending) {
                  e.preventDefault();
                  confirm();
                }
              }}
              className="w-full rounded-lg border border-zinc-200 px-3 py-2 text-right text-lg"
            />
            <div className="flex gap-2">
              {CASH_PRESETS.map((n) => (
                <button
                  key={n}
                  type="button"
                  data-testid="cash-preset"
                  onClick={() => {
                    typed.current = true;
                    setReceived((r) => kurusDigits((parseLira(r) ?? 0) + n * 100));
                  }}
                  className="flex-1 rounded-lg border border-zinc-200 py-1 text-sm"
                >
                  +{formatKurus(n * 100)}
                </button>
              ))}
            </div>
            {short ? (
              <div className="flex justify-between text-sm font-semibold text-red-600" data-testid="cash-short">
                <span>Eksik Tutar:</span>
                <span>{formatKurus(net - receivedKurus)}</span>
              </div>
            ) : (
              <div className="flex justify-between text-sm font-semibold text-emerald-600" data-testid="cash-change">
                <span>Verilecek Para Üstü:</span>
                <span>{formatKurus(receivedKurus - net)}</span>
              </div>
            )}
          </div>
        )}

        {method === "QR" && (
          <div className="flex items-center gap-4">
            <QrImage text={qrText} size={135} alt="FAST TR Karekod" />
            <div className="text-sm">
              <div className="font-semibold text-zinc-900">TR Karekod & FAST Anında Transfer</div>
              <p className="text-zinc-500">
                Müşteri cep telefonu kamerası veya bankacılık uygulamasıyla bu karekodu okutarak {formatKurus(net)} tutarını kasaya anında havale
                edebilir.
              </p>
            </div>
          </div>
        )}

        {method === "VERESIYE" &&
          (c ? (
            <div className="rounded-xl border border-zinc-200 p-3 text-sm" data-testid="payment-customer">
              <div className="flex items-center gap-3">
                <span className="flex size-9 items-center justify-center rounded-full bg-[#A66B49] font-bold text-white">{c.name.charAt(0)}</span>
                <div className="min-w-0 flex-1">
                  <div className="font-semibold">{c.name}</div>
                  <div className="text-xs text-zinc-500">{c.phone || c.code}</div>
                </div>
                <button type="button" onClick={p.onOpenCustomerSelect} className="text-xs font-semibold text-[#A66B49]">
                  Değiştir
                </button>
              </div>
              <dl className="mt-3 space-y-1">
                <div className="flex justify-between">
                  <dt>Mevcut Borç</dt>
                  <dd>{formatKurus(c.current_balance)}</dd>
                </div>
                <div className="flex justify-between">
                  <dt>+ Bu Fiş</dt>
                  <dd>{formatKurus(net)}</dd>
                </div>
                <div className="flex justify-between font-semibold">
                  <dt>= Yeni Borç</dt>
                  <dd>{formatKurus(c.current_balance + net)}</dd>
                </div>
              </dl>
            </div>
          ) : (
            <div className="rounded-xl border border-dashed border-zinc-300 p-4 text-center text-sm">
              <div className="font-semibold text-zinc-800">Veresiye için müşteri seçilmelidir</div>
              <p className="text-zinc-500">Fiş tutarı müşterinin açık cari borç defterine işlenecektir.</p>
              <button type="button" onClick={p.onOpenCustomerSelect} className="mt-2 rounded-lg bg-[#A66B49] px-3 py-1.5 font-semibold text-white">
                Müşteri Seç veya Yeni Ekle
              </button>
            </div>
          ))}

        <div className="flex justify-end gap-2 pt-2">
          <button type="button" disabled={p.isProcessing} onClick={p.onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm disabled:opacity-40">
            Vazgeç (ESC)
          </button>
          <button
            ref={confirmRef}
            type="button"
            data-testid="payment-confirm"
            // While the amount is on its way the button keeps the focus (a
            // disabled one would drop it) and confirms nothing.
            disabled={p.isProcessing || short}
            aria-disabled={pending || undefined}
            onClick={confirm}
            className="rounded-lg bg-emerald-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-40 aria-disabled:opacity-40"
          >
            {p.isProcessing ? "İşleniyor..." : "Tahsilatı Onayla (Enter)"}
          </button>
        </div>
      </div>
    </PosDialog>
  );
});
