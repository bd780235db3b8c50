// Completing a sale: the checks (amount received, customer, credit limit,
// stock), then the receipt number, the sale, the draft and the receipt, one
// after another. One completion at a time.
//
// A cart's sale has one id for its whole life (kept with the draft), so
// every call for it, whatever the payment became meanwhile, is the same sale
// to the core: the core answers a sale it already holds under that id with
// the stored one, and the page shows that one as done instead of selling
// the cart again.
import { type Dispatch, createElement, type RefObject, useCallback, useRef } from "react";
import {
  type CartTotals,
  commands,
  errorText,
  isDesktopShell,
  type RecordedSale,
  type PaymentMethod,
  refusedByCore,
  type ProductListRow,
  type ReceiptPrintJob,
  type SaleRecord,
  type CartLineInput,
} from "../../bridge";
import { useConfirm } from "../../components/confirm";
import { useToast } from "../../components/notices";
import { formatKurus } from "../../lib/money";
import { receiptYear } from "../../lib/registerCode";
import { getSettings } from "../../services/storeSettings";
import { discountKurus } from "./cart";
import type { DraftSaver } from "./draftSaver";
import { askManagerPin } from "./managerPin";
import { holdReceipt, releaseReceipt, reusableReceipt } from "./receiptHold";
import {
  buildReceiptJob,
  buildSaleRecord,
  cashierText,
  fallbackReceiptNo,
  isLimitRefusal,
  itemStock,
  listedStock,
  methodWords,
  pinOffered,
  recordedSaleOf,
  sameSaleContent,
  type Shortfall,
  shortfallsOf,
  type StockGroup,
  stockGroups,
} from "./sale";
import type { TillAction, TillState } from "./tillReducer";

export interface CompletionDeps {
  stateRef: RefObject<TillState>;
  dispatch: Dispatch<TillAction>;
  productsRef: RefObject<ProductListRow[]>;
  reloadProducts: () => void;
  // Totals for the cart as it stands now.
  currentTotals: () => Promise<CartTotals>;
  draft: DraftSaver;
  onSaleSuccess?: (receiptNo: string, netTotal: number) => void;
}

function shortfallContent(list: Shortfall[]) {
  const h = createElement;
  return h(
    "div",
    { className: "space-y-2", "data-testid": "stock-shortfalls" },
    h("p", null, "Sepetteki aşağıdaki ürünlerin mevcut stoğu yetersizdir ve satış sonrası eksiye düşecektir:"),
    h(
      "ul",
      { className: "space-y-1" },
      ...list.map((s, i) =>
        h(
          "li",
          { key: i, className: "rounded-lg bg-amber-50 p-2 text-xs" },
          h("div", { className: "font-semibold text-zinc-900" }, s.name),
          h(
            "div",
            { className: "flex flex-wrap gap-2" },
            h("span", null, `Sepetteki Miktar: ${s.quantity} Adet`),
            h("span", null, `Mevcut ${s.stock}`),
            h("span", null, "➔"),
            h("span", { className: "font-semibold text-red-600" }, `Kalan ${s.remaining}`),
          ),
        ),
      ),
    ),
    h("p", null, "Stokların eksiye düşmesini onaylayıp satışa devam etmek istiyor musunuz?"),
  );
}

// The stock of one cart group as the core holds it now: its item looked up
// by the line's code (variants included), else by its id; the list on screen
// stands in when the core cannot answer. Null: the core knows the item no
// more (archived or deleted since it entered the cart).
async function groupStock(g: StockGroup, products: readonly ProductListRow[]): Promise<number | null> {
  try {
    const bySku = itemStock(g, await commands.lookupBarcode(g.sku));
    if (bySku !== null) return bySku;
    if (g.variant !== "" && g.variant !== g.sku) {
      const byId = itemStock(g, await commands.lookupBarcode(g.variant));
      if (byId !== null) return byId;
    }
    return null;
  } catch {
    return listedStock(g, products);
  }
}

// The cart's shortfalls and the lines the catalogue no longer sells, asking
// the core only about the cart's own lines.
async function cartShortfalls(
  lines: readonly CartLineInput[],
  inShell: boolean,
  products: readonly ProductListRow[],
): Promise<{ shortfalls: Shortfall[]; gone: string[] }> {
  const groups = stockGroups(lines);
  const stocks = inShell ? await Promise.all(groups.map((g) => groupStock(g, products))) : groups.map((g) => listedStock(g, products));
  const gone = groups.filter((_, i) => stocks[i] === null).map((g) => g.name);
  const kept = groups.filter((_, i) => stocks[i] !== null);
  return { shortfalls: shortfallsOf(kept, stocks.filter((x): x is number => x !== null)), gone };
}

function goneContent(names: readonly string[]) {
  const h = createElement;
  return h(
    "div",
    { className: "space-y-2", "data-testid": "stock-gone" },
    h("p", null, "Sepetteki aşağıdaki ürünler arşivlenmiş veya silinmiş; satılamaz:"),
    h("ul", { className: "space-y-1" }, ...names.map((n, i) => h("li", { key: i, className: "rounded-lg bg-red-50 p-2 text-xs font-semibold text-zinc-900" }, n))),
    h("p", null, "Bu satırları sepetten çıkarın veya ürünü Ürünler sayfasından yeniden etkinleştirin."),
  );
}

// Whether the core holds a sale under this cart's id, asked through the
// draft: a save of a sold cart's draft empties the stored draft instead, and
// the sale and the removal of its draft are one transaction.
type Recorded = "recorded" | "open" | "unknown";
async function saleRecordedYet(draft: DraftSaver, s: TillState, saleId: string): Promise<Recorded> {
  await draft.submit({ kind: "save", items: s.lines, globalDiscount: discountKurus(s.discountTl), saleId });
  if (draft.lastFailed) return "unknown";
  try {
    const stored = await commands.loadDraftCart();
    return stored?.sale_id === saleId ? "open" : "recorded";
  } catch {
    return "unknown";
  }
}

// A held number this cart may take: of this till's register and of the
// core's current year (a number held over the new year's eve, or before the
// register code was changed, is dropped, never sent).
async function heldNumberFor(saleId: string, registerCode: string): Promise<string | null> {
  const held = reusableReceipt(saleId);
  if (held === null) return null;
  if (!held.startsWith(registerCode)) {
    releaseReceipt(held);
    return null;
  }
  try {
    const next = await commands.peekNextInvoiceNumber(registerCode);
    if (receiptYear(next) !== receiptYear(held)) {
      releaseReceipt(held);
      return null;
    }
  } catch {
    // The core will refuse a number of another year itself.
  }
  return held;
}

const UNKNOWN_TEXT = "Önceki tahsilatın kaydedilip kaydedilmediği öğrenilemedi; sepet olduğu gibi duruyor. Biraz sonra yeniden deneyin.";

export function useCompletion(deps: CompletionDeps) {
  const { confirm } = useConfirm();
  const toast = useToast();
  const running = useRef(false);
  // The last sale sent whose recording was not confirmed, by its cart's sale id.
  const unanswered = useRef<{ saleId: string; sale: SaleRecord } | null>(null);
  const depsRef = useRef(deps);
  depsRef.current = deps;

  const complete = useCallback(
    // `askedNet`: the amount the payment dialog showed; the sale is recorded
    // only at that amount.
    async (method: PaymentMethod, cashReceived?: number, customerId?: string, askedNet?: number, options?: { settle?: boolean }) => {
      const d = depsRef.current;
      const s = d.stateRef.current;
      if (running.current || !s.totals || s.lines.length === 0) return;
      // `settle`: the cart's uncertain sale is known to be recorded; its
      // record is sent again for the core's stored one, nothing else asked.
      const settle = options?.settle === true;
      const accountId = customerId ?? s.customer?.id ?? null;
      if (method === "VERESIYE" && !accountId && !settle) {
        d.dispatch({ type: "paymentDialog", open: false });
        d.dispatch({ type: "customerDialog", open: true });
        toast.error("Müşteri Seçilmedi", "Veresiye satışı için lütfen bir müşteri (cari hesap) seçin.");
        return;
      }
      running.current = true;
      d.dispatch({ type: "completionStarted" });
      const inShell = isDesktopShell();
      try {
        // Scans read after a completion whose answer was lost: the core says
        // first whether that sale is recorded. If it is not, they join the
        // cart, whose new amount the cashier takes afresh.
        if (inShell && s.uncertainSaleId !== null && s.uncertainSaleId === s.saleId && s.queued.length > 0 && !settle) {
          const known = await saleRecordedYet(d.draft, s, s.uncertainSaleId);
          if (known === "unknown") {
            d.dispatch({ type: "status", text: UNKNOWN_TEXT });
            toast.error("Tahsilat Sonucu Bilinmiyor", UNKNOWN_TEXT);
            return;
          }
          if (known === "open") {
            d.dispatch({ type: "uncertainCleared" });
            d.dispatch({ type: "paymentDialog", open: false });
            return;
          }
        }
        // The totals first: the core's, never the page's own; without them
        // nothing is asked and nothing is recorded.
        let totals: CartTotals;
        try {
          totals = await d.currentTotals();
        } catch (e) {
          const text = `Sepet tutarları alınamadı, satış kaydedilmedi: ${errorText(e)}`;
          d.dispatch({ type: "saleFailed", error: text });
          toast.error("Tutarlar Alınamadı", text);
          return;
        }
        // The cart was repriced after the dialog asked: the dialog shows the
        // new amount and the cashier confirms again.
        if (askedNet !== undefined && totals.net_total !== askedNet && !settle) {
          const text = `Sepet tutarı ${formatKurus(totals.net_total)} olarak güncellendi; tahsilatı bu tutarla yeniden onaylayın.`;
          d.dispatch({ type: "status", text });
          toast.warning("Tutar Güncellendi", text);
          return;
        }
        if (method === "CASH" && cashReceived !== undefined && cashReceived < totals.net_total && !settle) {
          toast.error("Eksik Tahsilat Tutarı", "Alınan nakit tutar, ödenecek net fiş tutarından düşük olamaz.");
          return;
        }
        // Nothing to take: asked before anything is recorded.
        if (totals.net_total === 0 && !settle) {
          d.dispatch({ type: "paymentDialog", open: false });
          const ok = await confirm({
            title: "Tutarı Sıfır Satış",
            message: `Fiş tutarı ${formatKurus(0)}: satış tahsilatsız kaydedilecek. Devam edilsin mi?`,
            confirmText: "Satışı Kaydet",
            cancelText: "Vazgeç",
            type: "warning",
          });
          if (!ok) return;
        }
        const customer = s.customer;

        const { shortfalls, gone } = settle ? { shortfalls: [], gone: [] } : await cartShortfalls(s.lines, inShell, d.productsRef.current);
        if (gone.length > 0) {
          // Nothing to confirm: such a line is never sold.
          d.dispatch({ type: "paymentDialog", open: false });
          await confirm({
            title: "Satılamayan Ürün",
            message: "",
            customContent: goneContent(gone),
            cancelText: "Tamam",
            cancelOnly: true,
            type: "danger",
          });
          d.dispatch({ type: "status", text: `Satış yapılmadı: ${gone.join(", ")} arşivlenmiş veya silinmiş.` });
          return;
        }
        if (shortfalls.length > 0) {
          d.dispatch({ type: "paymentDialog", open: false });
          const ok = await confirm({
            title: "Yetersiz Stok Uyarısı",
            message: "",
            customContent: shortfallContent(shortfalls),
            confirmText: "Yine de Satışı Onayla",
            cancelText: "Vazgeç",
            type: "warning",
          });
          if (!ok) return;
        }

        d.dispatch({ type: "recording" });
        const now = Math.floor(Date.now() / 1000);
        // The cart cannot change while a completion runs, so these are the
        // totals of the lines being sold.
        const lines = d.stateRef.current.lines;
        // Outside the desktop program nothing is recorded: the number only
        // labels what the page shows.
        let receiptNo = inShell ? "" : fallbackReceiptNo(now);
        // The receipt, printed once the sale is shown as done: the printer's
        // answer (a few seconds when it does not take the job) never holds
        // up the next customer.
        let printJob: ReceiptPrintJob | null = null;
        let printFailure: { job: ReceiptPrintJob | null; error: string } | null = null;
        let earlier: SaleRecord | null = null;
        // Why the core kept the sale without its documents, when it did.
        let documentsError: string | null = null;

        if (inShell) {
          let limitReason: string | null = null;
          const saleId = d.stateRef.current.saleId ?? s.saleId;
          if (!saleId) return;
          // A retry of a sale whose answer did not arrive (or was a failure)
          // keeps its id, number and time.
          const before = unanswered.current?.saleId === saleId ? unanswered.current.sale : null;
          if (settle && !before) return;
          if (settle && before) {
            method = before.payment_method as PaymentMethod;
          }
          const registerCode = getSettings().registerCode;
          receiptNo = before?.receipt_no ?? (await heldNumberFor(saleId, registerCode)) ?? "";
          if (receiptNo === "") {
            try {
              receiptNo = await commands.getNextInvoiceNumber(registerCode);
            } catch (e) {
              const text = `Fiş numarası alınamadı, satış kaydedilmedi: ${errorText(e)}`;
              d.dispatch({ type: "saleFailed", error: text });
              toast.error("Fiş Numarası Alınamadı", text);
              return;
            }
          }
          const sale = settle && before ? before : buildSaleRecord({ unique: saleId.replace(/^sale-/, ""), receiptNo, method, accountId, nowSeconds: before?.created_at ?? now, lines, totals });
          unanswered.current = { saleId, sale };
          holdReceipt({ receiptNo, saleId, uncertain: true });
          let answer: RecordedSale | null = null;
          let pin: string | undefined;
          let pinError: string | null = null;
          while (answer === null) {
            try {
              answer = await commands.recordSale(sale, pin);
            } catch (e) {
              // A refusal changed nothing: the number waits for the next sale,
              // and the cart is surely not sold. Any other failure leaves the
              // sale uncertain: the cart stays as it was sent.
              if (refusedByCore(e)) {
                holdReceipt({ receiptNo, saleId, uncertain: false });
                d.dispatch({ type: "uncertainCleared" });
              } else d.dispatch({ type: "saleUncertain", saleId });
              const raw = errorText(e);
              const text = cashierText(raw);
              if (refusedByCore(e) && isLimitRefusal(raw)) {
                // Over the credit limit: the core's reason, and the manager's
                // PIN when the core says one could lift it.
                d.dispatch({ type: "paymentDialog", open: false });
                const reason = pin === undefined ? text : (limitReason ?? text);
                if (pin === undefined) limitReason = text;
                else pinError = text;
                const typed = await askManagerPin(confirm, reason, pin !== undefined || pinOffered(raw), pinError);
                if (typed !== null) {
                  pin = typed;
                  continue;
                }
                d.dispatch({ type: "saleFailed", error: limitReason ?? text });
                return;
              }
              d.dispatch({ type: "saleFailed", error: text });
              toast.error("Satış / Tahsilat Hatası", text);
              return;
            }
          }
          pin = undefined;
          unanswered.current = null;
          documentsError = answer.documents_error ?? null;
          const stored = recordedSaleOf(answer);
          receiptNo = stored?.receipt_no ?? receiptNo;
          releaseReceipt(receiptNo);
          if (stored && (settle || !sameSaleContent(stored, sale))) earlier = stored;
          await d.draft.submit({ kind: "clear" });
          // A shop that has chosen no receipt printer prints nothing and is
          // told nothing: the sale is done.
          const settings = getSettings();
          if (!earlier && settings.printerName.trim() !== "") {
            try {
              printJob = buildReceiptJob({ settings, receiptNo, method, customer, lines, totals });
            } catch (e) {
              printFailure = { job: null, error: errorText(e) };
            }
          }
        }

        if (earlier) {
          // The first call went through after all: that sale stands, and the
          // cart is done without a second one.
          const text = `Bu sepet zaten satıldı: Fiş #${receiptNo} (${methodWords(earlier.payment_method)}, ${formatKurus(earlier.total_gross - earlier.total_discount)}). Yeni tahsilat yapılmadı.`;
          d.dispatch({ type: "saleRecorded", receiptNo, text });
          d.reloadProducts();
          toast.warning("Satış Zaten Kayıtlı", text);
          // Its answer was lost before the receipt was printed: the reprint
          // is offered, never printed unasked.
          const settings = getSettings();
          if (settle && settings.printerName.trim() !== "") {
            const job = buildReceiptJob({ settings, receiptNo, method: earlier.payment_method as PaymentMethod, customer, lines, totals });
            d.dispatch({ type: "printFailed", receiptNo, error: "tahsilatın yanıtı alınamadığı için fiş yazdırılmadı", job });
          }
          return;
        }
        d.dispatch({ type: "saleRecorded", receiptNo });
        d.onSaleSuccess?.(receiptNo, totals.net_total);
        d.reloadProducts();
        if (method === "VERESIYE") {
          toast.success(
            "Veresiye Satış Başarılı!",
            `${customer?.name || "Müşteri"} cari hesabına ${formatKurus(totals.net_total)} borç işlendi. Fiş #${receiptNo}`,
            totals.net_total,
          );
        } else if (documentsError) {
          // The sale stands, its documents do not: never reported as made.
          toast.warning(
            "Satış belgesiz kaydedildi",
            `Fiş #${receiptNo} kaydedildi; faturası, e-Arşiv ve yevmiye kaydı yazılamadı: ${documentsError}. ` +
              "Belgeler geçmiş satışlar faturalandırılırken yeniden denenecek.",
          );
        } else {
          toast.success(
            "Satış Başarıyla Tamamlandı!",
            `Fiş #${receiptNo} kesildi. Resmi fatura, GİB e-Arşiv ve TDHP yevmiye kaydı oluşturuldu.`,
            totals.net_total,
          );
        }
        // A receipt that did not print (the printer did not take it): the
        // sale stands; the till says so beside the cart with a reprint, and
        // the next sale goes on.
        if (printFailure) d.dispatch({ type: "printFailed", receiptNo, error: printFailure.error, job: printFailure.job });
        const job = printJob;
        if (job) {
          const printedNo = receiptNo;
          void commands.printReceipt(job).catch((e: unknown) => d.dispatch({ type: "printFailed", receiptNo: printedNo, error: errorText(e), job }));
        }
      } finally {
        running.current = false;
        d.dispatch({ type: "completionEnded" });
      }
    },
    [confirm, toast],
  );

  // F12 on a cart whose sale is uncertain: the core says first whether it
  // is recorded. A recorded sale is shown as done; an open cart is cleared
  // on the cashier's word; without an answer nothing is cleared.
  const clearUncertain = useCallback(async (): Promise<boolean> => {
    const d = depsRef.current;
    const s = d.stateRef.current;
    if (running.current || s.uncertainSaleId === null || s.uncertainSaleId !== s.saleId) return false;
    const known = await saleRecordedYet(d.draft, s, s.uncertainSaleId);
    if (known === "unknown") {
      d.dispatch({ type: "status", text: UNKNOWN_TEXT });
      toast.error("Sepet Temizlenmedi", UNKNOWN_TEXT);
      return false;
    }
    if (known === "recorded") {
      await complete("CASH", undefined, undefined, undefined, { settle: true });
      return false;
    }
    const ok = await confirm({
      title: "Sepeti Temizle",
      message: "Bu sepetin tahsilatı tamamlanmadı ve satış kaydedilmedi. Sepet temizlensin mi?",
      confirmText: "Sepeti Temizle",
      cancelText: "Vazgeç",
      type: "warning",
    });
    d.dispatch({ type: "uncertainCleared" });
    if (ok) {
      unanswered.current = null;
      d.dispatch({ type: "clear" });
    }
    return ok;
  }, [complete, confirm, toast]);

  return { complete, clearUncertain };
}
