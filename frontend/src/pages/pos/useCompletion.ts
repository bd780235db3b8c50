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
import { kurusPointMoney } from "../../lib/money";
import { getSettings } from "../../services/storeSettings";
import { REGISTER_CODE } from "./cart";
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
// stands in when the core cannot answer.
async function groupStock(g: StockGroup, products: readonly ProductListRow[]): Promise<number> {
  try {
    const bySku = itemStock(g, await commands.lookupBarcode(g.sku));
    if (bySku !== null) return bySku;
    if (g.variant !== "" && g.variant !== g.sku) {
      const byId = itemStock(g, await commands.lookupBarcode(g.variant));
      if (byId !== null) return byId;
    }
    return 0;
  } catch {
    return listedStock(g, products);
  }
}

// The cart's shortfalls, asking the core only about the cart's own lines.
async function cartShortfalls(lines: readonly CartLineInput[], inShell: boolean, products: readonly ProductListRow[]): Promise<Shortfall[]> {
  const groups = stockGroups(lines);
  const stocks = inShell ? await Promise.all(groups.map((g) => groupStock(g, products))) : groups.map((g) => listedStock(g, products));
  return shortfallsOf(groups, stocks);
}

export function useCompletion(deps: CompletionDeps) {
  const { confirm } = useConfirm();
  const toast = useToast();
  const running = useRef(false);
  // The last sale sent whose recording was not confirmed, by its cart's sale id.
  const unanswered = useRef<{ saleId: string; sale: SaleRecord } | null>(null);
  const depsRef = useRef(deps);
  depsRef.current = deps;

  return useCallback(
    async (method: PaymentMethod, cashReceived?: number, customerId?: string) => {
      const d = depsRef.current;
      const s = d.stateRef.current;
      if (running.current || !s.totals || s.lines.length === 0) return;
      const net = s.totals.net_total;
      if (method === "CASH" && cashReceived !== undefined && cashReceived < net) {
        toast.error("Eksik Tahsilat Tutarı", "Alınan nakit tutar, ödenecek net fiş tutarından düşük olamaz.");
        return;
      }
      const accountId = customerId ?? s.customer?.id ?? null;
      if (method === "VERESIYE" && !accountId) {
        d.dispatch({ type: "paymentDialog", open: false });
        d.dispatch({ type: "customerDialog", open: true });
        toast.error("Müşteri Seçilmedi", "Veresiye satışı için lütfen bir müşteri (cari hesap) seçin.");
        return;
      }
      running.current = true;
      d.dispatch({ type: "completionStarted" });
      const inShell = isDesktopShell();
      try {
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
        const customer = s.customer;

        const shortfalls = await cartShortfalls(s.lines, inShell, d.productsRef.current);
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
        const year = new Date().getFullYear();
        // The cart cannot change while a completion runs, so these are the
        // totals of the lines being sold.
        const lines = d.stateRef.current.lines;
        // Outside the desktop program nothing is recorded: the number only
        // labels what the page shows.
        let receiptNo = inShell ? "" : fallbackReceiptNo(now);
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
          receiptNo = before?.receipt_no ?? reusableReceipt(saleId) ?? "";
          if (receiptNo === "") {
            try {
              receiptNo = await commands.getNextInvoiceNumber(REGISTER_CODE, year);
            } catch (e) {
              const text = `Fiş numarası alınamadı, satış kaydedilmedi: ${errorText(e)}`;
              d.dispatch({ type: "saleFailed", error: text });
              toast.error("Fiş Numarası Alınamadı", text);
              return;
            }
          }
          const sale = buildSaleRecord({ unique: saleId.replace(/^sale-/, ""), receiptNo, method, accountId, nowSeconds: before?.created_at ?? now, lines, totals });
          unanswered.current = { saleId, sale };
          holdReceipt({ receiptNo, saleId, uncertain: true });
          let answer: RecordedSale | null = null;
          let pin: string | undefined;
          let pinError: string | null = null;
          while (answer === null) {
            try {
              answer = await commands.recordSale(sale, pin);
            } catch (e) {
              // A refusal changed nothing: the number waits for the next sale.
              if (refusedByCore(e)) holdReceipt({ receiptNo, saleId, uncertain: false });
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
          if (stored && !sameSaleContent(stored, sale)) earlier = stored;
          await d.draft.submit({ kind: "clear" });
          // A shop that has chosen no receipt printer prints nothing and is
          // told nothing: the sale is done.
          const settings = getSettings();
          if (!earlier && settings.printerName.trim() !== "") {
            let job: ReceiptPrintJob | null = null;
            try {
              job = buildReceiptJob({ settings, receiptNo, method, customer, lines, totals });
              await commands.printReceipt(job);
            } catch (e) {
              printFailure = { job, error: errorText(e) };
            }
          }
        }

        if (earlier) {
          // The first call went through after all: that sale stands, and the
          // cart is done without a second one.
          const text = `Bu sepet zaten satıldı: Fiş #${receiptNo} (${methodWords(earlier.payment_method)}, ${kurusPointMoney(
            earlier.total_gross - earlier.total_discount,
          )}). Yeni tahsilat yapılmadı.`;
          d.dispatch({ type: "saleRecorded", receiptNo, text });
          d.reloadProducts();
          toast.warning("Satış Zaten Kayıtlı", text);
          return;
        }
        d.dispatch({ type: "saleRecorded", receiptNo });
        d.onSaleSuccess?.(receiptNo, totals.net_total);
        d.reloadProducts();
        if (method === "VERESIYE") {
          toast.success(
            "Veresiye Satış Başarılı!",
            `${customer?.name || "Müşteri"} cari hesabına ${kurusPointMoney(totals.net_total)} borç işlendi. Fiş #${receiptNo}`,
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
        // A receipt that did not print: the sale stands; the till says so
        // beside the cart with a reprint, and the next sale goes on.
        if (printFailure) d.dispatch({ type: "printFailed", receiptNo, error: printFailure.error, job: printFailure.job });
      } finally {
        running.current = false;
        d.dispatch({ type: "completionEnded" });
      }
    },
    [confirm, toast],
  );
}
