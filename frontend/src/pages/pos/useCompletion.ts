// Completing a sale: the checks (amount received, customer, credit limit,
// stock), then the receipt number, the sale, the draft and the receipt, one
// after another. One completion at a time.
import { type Dispatch, createElement, type RefObject, useCallback, useRef } from "react";
import {
  type CartTotals,
  commands,
  errorText,
  isDesktopShell,
  type PaymentMethod,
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
import {
  buildReceiptJob,
  buildSaleRecord,
  creditLimitExcess,
  creditLimitMessage,
  fallbackReceiptNo,
  itemStock,
  listedStock,
  saleContentKey,
  saleUniquePart,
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
  // The last sale sent whose recording was not confirmed, by its content.
  const unanswered = useRef<{ key: string; sale: SaleRecord } | null>(null);
  const depsRef = useRef(deps);
  depsRef.current = deps;

  // A receipt that did not print: the sale stands; the cashier may try again.
  const offerReprint = useCallback(
    async (job: ReceiptPrintJob, receiptNo: string, firstError: string) => {
      let error = firstError;
      for (;;) {
        const again = await confirm({
          title: "Fiş Yazdırılamadı",
          message: `Satış kaydedildi (Fiş #${receiptNo}), ancak fiş yazdırılamadı: ${error}\n\nFişi yeniden yazdırmak ister misiniz?`,
          confirmText: "Tekrar Yazdır",
          cancelText: "Kapat",
          type: "warning",
        });
        if (!again) return;
        try {
          await commands.printReceipt(job);
          toast.success("Fiş Yazdırıldı", `Fiş #${receiptNo} yazıcıya gönderildi.`);
          return;
        } catch (e) {
          error = errorText(e);
        }
      }
    },
    [confirm, toast],
  );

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
        const customer = s.customer;
        if (method === "VERESIYE") {
          const over = creditLimitExcess(customer, net);
          if (customer && over !== null) {
            d.dispatch({ type: "paymentDialog", open: false });
            const ok = await confirm({
              title: "Kredi Limiti Aşımı Uyarısı",
              message: creditLimitMessage(customer, over),
              confirmText: "Onayla ve Veresiye Yaz",
              cancelText: "Vazgeç",
              type: "warning",
            });
            if (!ok) return;
          }
        }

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
        let receiptNo = fallbackReceiptNo(now);
        // The cart cannot change while a completion runs, so these are the
        // totals of the lines being sold.
        const lines = d.stateRef.current.lines;
        const totals = await d.currentTotals();
        let printFailure: { job: ReceiptPrintJob | null; error: string } | null = null;

        if (inShell) {
          // A retry of a sale whose answer did not arrive (or was a failure)
          // sends the very same record: same id, number and time, so the
          // core, which may hold it already, records it once.
          const key = saleContentKey({ method, accountId, lines, totals });
          let sale = unanswered.current?.key === key ? unanswered.current.sale : null;
          if (!sale) {
            try {
              receiptNo = await commands.getNextInvoiceNumber(REGISTER_CODE, year);
            } catch {
              // The sale goes under the clock's number.
            }
            sale = buildSaleRecord({ unique: saleUniquePart(now), receiptNo, method, accountId, nowSeconds: now, lines, totals });
            unanswered.current = { key, sale };
          }
          receiptNo = sale.receipt_no;
          try {
            await commands.recordSale(sale);
            unanswered.current = null;
          } catch (e) {
            const text = errorText(e);
            d.dispatch({ type: "saleFailed", error: text });
            toast.error("Satış / Tahsilat Hatası", text);
            return;
          }
          await d.draft.submit({ kind: "clear" });
          let job: ReceiptPrintJob | null = null;
          try {
            job = buildReceiptJob({ settings: getSettings(), receiptNo, method, customer, lines, totals });
            await commands.printReceipt(job);
          } catch (e) {
            printFailure = { job, error: errorText(e) };
          }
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
        } else {
          toast.success(
            "Satış Başarıyla Tamamlandı!",
            `Fiş #${receiptNo} kesildi. Resmi fatura, GİB e-Arşiv ve TDHP yevmiye kaydı oluşturuldu.`,
            totals.net_total,
          );
        }
        if (printFailure) {
          if (printFailure.job) void offerReprint(printFailure.job, receiptNo, printFailure.error);
          else toast.warning("Fiş Yazdırılamadı", `Satış kaydedildi (Fiş #${receiptNo}), ancak fiş hazırlanamadı: ${printFailure.error}`);
        }
      } finally {
        running.current = false;
        d.dispatch({ type: "completionEnded" });
      }
    },
    [confirm, toast, offerReprint],
  );
}
