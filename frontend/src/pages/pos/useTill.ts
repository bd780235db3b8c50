// The till's data and behaviour without its drawing: the one state and its
// actions, the product list for the name search and the catalog, the draft
// that survives a restart, the totals, the customer display's snapshot, the
// scanner, the keys and the payment. The page (PosPage) draws what this holds
// and calls its actions; the actions keep their identity for the page's life,
// so parts of the page that did not change are not drawn again.
import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { type CartLineInput, type CartTotals, commands, errorText, isDesktopShell, type PaymentMethod, type ProductListRow } from "../../bridge";
import { toggleCustomerWindow } from "../../components/layout/windowControls";
import { useToast } from "../../components/notices";
import { getSettings } from "../../services/storeSettings";
import { buildSnapshot, cappedDiscountKurus, discountKurus, localTotals } from "./cart";
import { sendCustomerSnapshot } from "./customerSnapshot";
import { DraftSaver, type DraftWish } from "./draftSaver";
import { useFieldRest } from "./fieldRest";
import { ALL_CATEGORIES, EMPTY_SEARCH_LIMIT, SEARCH_LIMIT, useFound } from "./productSearch";
import { labelFor } from "./sale";
import { type InputMode, initialTill, type TillAction, type TillState, tillReducer } from "./tillReducer";
import { useCompletion } from "./useCompletion";
import { useScannerDetector } from "./useScannerDetector";
import { useTillKeys } from "./useTillKeys";

// The totals of a cart: the core's. The page never makes its own for a sale:
// outside the desktop program (no core, nothing is recorded) it shows its own
// sums; in it, a failure is the caller's to show.
export async function computeTotals(lines: CartLineInput[], discount: number): Promise<CartTotals> {
  if (isDesktopShell()) return commands.calculateCart(lines, discount);
  return localTotals(lines, discount);
}

// Another window of the same till tells the others when it wrote or sold the
// draft; a window that comes back into view looks for itself.
const DRAFT_CHANNEL = "pelvaro-draft-cart";

// What identifies a stored draft's content.
function draftSignature(items: readonly CartLineInput[] | null, discount: number, saleId: string | null): string {
  return items && items.length > 0 ? JSON.stringify([saleId, items, discount]) : "none";
}

const NO_ROWS: ProductListRow[] = [];

const round2 = (ms: number) => Math.round(ms * 100) / 100;

// What follows a change on screen (the draft's write, the customer display)
// goes out in a task of its own, after the change has been drawn. Tasks run
// in the order they were queued, so the writes keep the changes' order.
const afterDrawing = (send: () => void) => void window.setTimeout(send, 0);

export interface TillActions {
  addByCode: (raw: string, hardware: boolean) => Promise<void>;
  // The barcode field's code, looked up on the "Ekle" button.
  addFieldCode: () => void;
  addProduct: (p: ProductListRow) => void;
  pickFromCatalog: (p: ProductListRow) => void;
  switchMode: (mode: InputMode) => void;
  complete: (method: PaymentMethod, cashReceived?: number, customerId?: string, askedNet?: number) => Promise<void>;
  quickCash: () => void;
  confirmPayment: (method: PaymentMethod, instalments: number, received: number | undefined, customerId: string | undefined, askedNet: number) => void;
  printLabels: (format: "zpl" | "tspl") => void;
  clearCart: () => void;
  selectLine: (index: number) => void;
  changeQuantity: (index: number, delta: number) => void;
  openQuantityFor: (index: number) => void;
  removeLine: (index: number) => void;
  setQuantity: (quantity: number) => void;
  closeQuantity: () => void;
  openCatalog: () => void;
  closeCatalog: () => void;
  payByCard: () => void;
  payOnCredit: () => void;
  closePayment: () => void;
  openCustomers: () => void;
  closeCustomers: () => void;
  selectCustomer: (customer: TillState["customer"]) => void;
  clearCustomer: () => void;
  focusDiscount: () => void;
  setDiscount: (tl: number) => void;
  openSearch: () => void;
  closeSearch: () => void;
  typeSearch: (text: string) => void;
  clearSearch: () => void;
}

export function useTill({ onSaleSuccess }: { onSaleSuccess?: (receiptNo: string, netTotal: number) => void } = {}) {
  const [state, dispatch] = useReducer(tillReducer, initialTill);
  const stateRef = useRef(state);
  stateRef.current = state;
  const inShell = useMemo(isDesktopShell, []);

  const toast = useToast();
  const toastRef = useRef(toast);
  toastRef.current = toast;
  // A failure on the way of a scan is told without holding the scan up: the
  // last good totals stay on screen, greyed, with a retry.
  const totalsFailed = useCallback((rev: number, e: unknown) => {
    const text = errorText(e);
    dispatch({ type: "totalsFailed", rev, error: text });
    toastRef.current.warning("KDV Hesabı Alınamadı", `Sepet tutarları hesaplanamadı: ${text}. Tekrar deneyin; satış tutarlar alınmadan tamamlanamaz.`);
  }, []);
  const scanFailed = useCallback((e: unknown) => dispatch({ type: "lookupFailed", error: errorText(e) }), []);

  const [lookingUp, setLookingUp] = useState(false);
  const [searchText, setSearchText] = useState("");
  // The name search's rows, found by the core: the first ones are asked for
  // when the till opens, so the list is there when the cashier turns to it.
  const [foundRev, setFoundRev] = useState(0);
  const found = useFound({ text: searchText, limit: searchText.trim() === "" ? EMPTY_SEARCH_LIMIT : SEARCH_LIMIT, active: true, rev: foundRev });
  const productsRef = useRef<ProductListRow[]>(found.data.rows);
  productsRef.current = found.data.rows;
  const [highlight, setHighlight] = useState(0);
  const [category, setCategory] = useState(ALL_CATEGORIES);

  const barcodeRef = useRef<HTMLInputElement>(null);
  // The barcode field keeps its own text (here only across a change of
  // mode): typing into it, and a scanner's burst passing through it, draw
  // nothing of the page.
  const barcodeText = useRef("");
  const searchRef = useRef<HTMLInputElement>(null);
  const discountRef = useRef<HTMLInputElement>(null);
  const inputAreaRef = useRef<HTMLDivElement>(null);
  useFieldRest(barcodeRef);

  const draft = useMemo(
    () =>
      new DraftSaver({
        save: (items, globalDiscount, saleId) => commands.saveDraftCart(items as CartLineInput[], globalDiscount, saleId),
        clear: () => commands.clearDraftCart(),
      }),
    [],
  );

  // The stored draft as this page last wrote or read it.
  const draftSeen = useRef<string | null>(null);
  const productsStale = useRef(false);
  const reloadProducts = useCallback(() => {
    productsStale.current = false;
    setFoundRev((n) => n + 1);
  }, []);
  // After a sale the found rows' stock figures are old. They are asked for
  // again when the list is next shown, not while the cashier scans the next
  // cart; a cashier already searching by name gets them at once.
  const productsChanged = useCallback(() => {
    productsStale.current = true;
    if (stateRef.current.mode === "MANUAL") reloadProducts();
  }, [reloadProducts]);

  // Opening (the product list loads by itself): the draft, the focus.
  useEffect(() => {
    if (inShell) {
      commands
        .loadDraftCart()
        .then((d) => {
          draftSeen.current = draftSignature(d?.items ?? null, d?.global_discount ?? 0, d?.sale_id ?? null);
          dispatch({ type: "draftLoaded", items: d?.items ?? null, globalDiscount: d?.global_discount ?? 0, saleId: d?.sale_id ?? null });
        })
        .catch((e: unknown) => {
          dispatch({ type: "draftLoaded", items: null, globalDiscount: 0 });
          dispatch({ type: "status", text: `Kayıtlı sepet okunamadı: ${errorText(e)}` });
        });
    } else {
      dispatch({ type: "draftLoaded", items: null, globalDiscount: 0 });
    }
    barcodeRef.current?.focus();
  }, [inShell]);

  // Totals after every change of the lines or the discount that came
  // without its own, asked for as soon as the change is on screen (not a
  // frame later).
  useLayoutEffect(() => {
    const { lines, discountTl, rev, totalsRev } = stateRef.current;
    if (lines.length === 0 || totalsRev === rev) return;
    computeTotals(lines, cappedDiscountKurus(lines, discountTl)).then(
      (totals) => dispatch({ type: "totals", rev, totals }),
      (e: unknown) => totalsFailed(rev, e),
    );
  }, [state.rev]);

  // The totals of the cart as it stands now, from the core; a failure is
  // thrown to the caller (a sale is never made with totals of the page's own).
  const currentTotals = useCallback(async () => {
    const s = stateRef.current;
    if (s.totals && s.totalsRev === s.rev) return s.totals;
    const rev = s.rev;
    try {
      const totals = await computeTotals(s.lines, cappedDiscountKurus(s.lines, s.discountTl));
      dispatch({ type: "totals", rev, totals });
      return totals;
    } catch (e) {
      totalsFailed(rev, e);
      throw e;
    }
  }, [totalsFailed]);

  const retryTotals = useCallback(() => {
    void currentTotals().catch(() => {});
  }, [currentTotals]);

  // The draft follows every change once the stored one has been read. It is
  // written once the change's totals are in, so the totals the cashier waits
  // for are asked first and the write does not stand in their way.
  const draftRev = useRef(0);
  const totalsFresh = state.lines.length === 0 || state.totalsRev === state.rev;
  useEffect(() => {
    if (!state.draftLoaded || !inShell || draftRev.current === state.rev || !totalsFresh) return;
    draftRev.current = state.rev;
    const { lines, discountTl, saleId } = stateRef.current;
    const wish: DraftWish =
      lines.length > 0 ? { kind: "save", items: lines, globalDiscount: discountKurus(discountTl), saleId } : { kind: "clear" };
    draftSeen.current = wish.kind === "save" ? draftSignature(lines, wish.globalDiscount, saleId) : "none";
    afterDrawing(() =>
      void draft.submit(wish).then(() => {
        try {
          channel.current?.postMessage("changed");
        } catch {
          // A closed channel: the other windows look by themselves.
        }
      }),
    );
  }, [state.rev, state.draftLoaded, inShell, draft, totalsFresh]);

  // Another window of the same till (a second tab) may change or sell the
  // one stored draft: this page then shows the stored one, and a cart whose
  // sale was recorded is never shown as open.
  const channel = useRef<BroadcastChannel | null>(null);
  useEffect(() => {
    if (!inShell) return;
    let stopped = false;
    let reading = false;
    const look = async () => {
      const s = stateRef.current;
      if (stopped || reading || !s.draftLoaded || s.completing || s.uncertainSaleId || !draft.idle || draft.lastFailed) return;
      reading = true;
      const generation = draft.generation;
      try {
        const d = await commands.loadDraftCart();
        const now = stateRef.current;
        if (stopped || !draft.idle || draft.lastFailed || draft.generation !== generation || now.completing || now.uncertainSaleId) return;
        const seen = draftSignature(d?.items ?? null, d?.global_discount ?? 0, d?.sale_id ?? null);
        if (seen === draftSeen.current) return;
        draftSeen.current = seen;
        dispatch({ type: "draftReplaced", items: d?.items ?? null, globalDiscount: d?.global_discount ?? 0, saleId: d?.sale_id ?? null });
      } catch {
        // The next look tries again.
      } finally {
        reading = false;
      }
    };
    const onVisible = () => document.visibilityState === "visible" && void look();
    document.addEventListener("visibilitychange", onVisible);
    if (typeof BroadcastChannel === "function") {
      channel.current = new BroadcastChannel(DRAFT_CHANNEL);
      channel.current.onmessage = () => void look();
    }
    return () => {
      stopped = true;
      document.removeEventListener("visibilitychange", onVisible);
      channel.current?.close();
      channel.current = null;
    };
  }, [inShell, draft]);

  // The customer display follows the lines, totals, discount and selection;
  // a change of the lines is shown with its own totals, once they are in.
  useEffect(() => {
    if (!totalsFresh) return;
    const { lines, totals, discountTl, selected } = state;
    afterDrawing(() =>
      sendCustomerSnapshot(
        buildSnapshot({ lines, totals, discountTl, selected, storeName: getSettings().storeName, registerCode: getSettings().registerCode, nowSeconds: Math.floor(Date.now() / 1000) }),
      ),
    );
  }, [state.lines, state.totals, state.discountTl, state.selected, totalsFresh]);

  // Scans reach the cart in the order they were read, each with its totals:
  // a found code's line is priced before it is drawn, so the row and the
  // amounts due appear in one drawing. Should the cart have changed in the
  // meantime, the line is added to the cart as it is and priced there.
  const scanTurn = useRef<Promise<void>>(Promise.resolve());
  const addByCode = useCallback(async (raw: string, hardware: boolean) => {
    const code = raw.trim();
    if (code === "") return;
    const previous = scanTurn.current;
    let done = () => {};
    scanTurn.current = new Promise<void>((resolve) => (done = resolve));
    // A typed code shows at once that it is being looked up (the button
    // waits). A scanner's code is drawn only with its priced row: a drawing
    // while its lookup is on the way would hold up the answer's handling, and
    // every outcome replaces the status line anyway.
    if (!hardware) {
      setLookingUp(true);
      dispatch({ type: "status", text: null });
    }
    const started = performance.now();
    try {
      if (!isDesktopShell()) {
        await previous;
        dispatch({ type: "notFound", code, inShell: false });
        return;
      }
      const item = await commands.lookupBarcode(code);
      const ms = round2(performance.now() - started);
      await previous;
      if (!item) {
        dispatch({ type: "notFound", code, inShell: true });
        return;
      }
      const action: TillAction = { type: "scanned", item, hardware, ms, now: Date.now() };
      const before = stateRef.current;
      const after = tillReducer(before, action);
      if (after.rev === before.rev) {
        dispatch(action);
        return;
      }
      let totals: CartTotals | null = null;
      let failure: unknown = null;
      try {
        totals = await computeTotals(after.lines, cappedDiscountKurus(after.lines, after.discountTl));
      } catch (e) {
        failure = e;
      }
      const unchanged = stateRef.current === before;
      // The row and its totals are drawn in the answer's own task, not in a
      // later one that a busy machine may start late.
      flushSync(() => {
        dispatch(action);
        if (unchanged && totals) dispatch({ type: "totals", rev: after.rev, totals });
      });
      if (failure !== null) {
        if (unchanged) totalsFailed(after.rev, failure);
        else retryTotals();
      }
    } catch (e) {
      dispatch({ type: "lookupFailed", error: errorText(e) });
    } finally {
      done();
      setLookingUp(false);
    }
  }, [totalsFailed, retryTotals]);

  // Enter in the barcode field, a scan or a typed code, is the detector's:
  // it empties the field in the same step, so keys typed while a lookup is
  // on its way stay for the next code.
  const scanner = useScannerDetector({ onScan: (code, scanned) => void addByCode(code, scanned), onFailure: scanFailed, codeField: barcodeRef });

  const switchMode = useCallback(
    (mode: InputMode) => {
      if (mode === "MANUAL" && productsStale.current) reloadProducts();
      dispatch({ type: "mode", mode });
      window.setTimeout(() => (mode === "BARCODE" ? barcodeRef.current : searchRef.current)?.focus(), 50);
    },
    [reloadProducts],
  );

  const { complete, clearUncertain } = useCompletion({ stateRef, dispatch, productsRef, reloadProducts: productsChanged, currentTotals, draft, onSaleSuccess });

  const printLabels = useCallback(async (format: "zpl" | "tspl") => {
    const lines = stateRef.current.lines;
    if (lines.length === 0 || !isDesktopShell()) return;
    try {
      const items = await Promise.all(lines.map((l) => commands.lookupBarcode(l.sku).catch(() => null)));
      const labels = lines.map((l, i) => labelFor(l, items[i] ?? null));
      const printer = getSettings().labelPrinterName;
      if (printer.trim() === "") {
        dispatch({ type: "status", text: "Etiket yazıcısı seçilmedi: Ayarlar > Yazıcı & Donanım sayfasından seçin." });
        return;
      }
      await commands.printVariantLabels({ type: "usb", config: { printer_name: printer } }, format, labels);
      dispatch({ type: "status", text: format === "zpl" ? "ZPL etiket yazdırıldı." : "TSPL etiket yazdırıldı." });
    } catch (e) {
      dispatch({ type: "status", text: `Etiket Hatası: ${errorText(e)}` });
    }
  }, []);

  // The receipt of the last recorded sale printed again, on the cashier's word.
  // One reprint at a time: a second press while the printer is asked would
  // print the receipt twice.
  const reprinting = useRef(false);
  const reprint = useCallback(async () => {
    const failure = stateRef.current.printFailure;
    if (!failure?.job || reprinting.current) return;
    reprinting.current = true;
    try {
      await commands.printReceipt(failure.job);
      dispatch({ type: "printDone" });
      toastRef.current.success("Fiş Yazdırıldı", `Fiş #${failure.receiptNo} yazdırıldı.`);
    } catch (e) {
      dispatch({ type: "printFailed", receiptNo: failure.receiptNo, job: failure.job, error: errorText(e) });
    } finally {
      reprinting.current = false;
    }
  }, []);

  const actions = useMemo<TillActions>(() => {
    const focusDiscount = () => discountRef.current?.focus();
    return {
      addByCode,
      addFieldCode: () => {
        const field = barcodeRef.current;
        const text = field?.value ?? "";
        if (field) field.value = "";
        barcodeText.current = "";
        void addByCode(text, false);
      },
      addProduct: (p) => {
        dispatch({ type: "addProduct", product: p, now: Date.now() });
        setSearchText("");
        setHighlight(0);
        if (stateRef.current.mode === "MANUAL") searchRef.current?.focus();
      },
      pickFromCatalog: (p) => {
        dispatch({ type: "addProduct", product: p, now: Date.now() });
        setSearchText("");
      },
      switchMode,
      complete,
      quickCash: () => void complete("CASH"),
      confirmPayment: (method, _instalments, received, customerId, askedNet) => void complete(method, received, customerId, askedNet),
      printLabels: (format) => void printLabels(format),
      clearCart: () => {
        if (stateRef.current.uncertainSaleId !== null) void clearUncertain();
        else dispatch({ type: "clear" });
      },
      selectLine: (i) => dispatch({ type: "select", index: i }),
      changeQuantity: (i, delta) => dispatch({ type: "changeQuantity", index: i, delta }),
      openQuantityFor: (i) => {
        dispatch({ type: "select", index: i });
        dispatch({ type: "quantityDialog", open: true });
      },
      removeLine: (i) => dispatch({ type: "remove", index: i }),
      setQuantity: (q) => dispatch({ type: "setQuantity", quantity: q }),
      closeQuantity: () => dispatch({ type: "quantityDialog", open: false }),
      openCatalog: () => {
        if (productsStale.current) reloadProducts();
        dispatch({ type: "catalogDialog", open: true });
      },
      closeCatalog: () => dispatch({ type: "catalogDialog", open: false }),
      payByCard: () => dispatch({ type: "pay", method: "CARD" }),
      payOnCredit: () => dispatch({ type: "pay", method: "VERESIYE" }),
      closePayment: () => dispatch({ type: "paymentDialog", open: false }),
      openCustomers: () => dispatch({ type: "customerDialog", open: true }),
      closeCustomers: () => dispatch({ type: "customerDialog", open: false }),
      selectCustomer: (customer) => dispatch({ type: "selectCustomer", customer }),
      clearCustomer: () => dispatch({ type: "selectCustomer", customer: null }),
      focusDiscount,
      setDiscount: (tl) => dispatch({ type: "discount", tl }),
      openSearch: () => dispatch({ type: "searchOpen", open: true }),
      closeSearch: () => dispatch({ type: "searchOpen", open: false }),
      typeSearch: (text) => {
        setSearchText(text);
        setHighlight(0);
        dispatch({ type: "searchOpen", open: true });
      },
      clearSearch: () => {
        setSearchText("");
        searchRef.current?.focus();
      },
    };
  }, [addByCode, switchMode, complete, clearUncertain, printLabels, reloadProducts]);

  const modalOpen = state.quantityOpen || state.paymentOpen || state.catalogOpen || state.customerOpen;

  useTillKeys({
    isModalOpen: modalOpen || state.searchOpen,
    handlers: {
      onOpenCatalog: () => switchMode(stateRef.current.mode === "BARCODE" ? "MANUAL" : "BARCODE"),
      onOpenQuantity: () => stateRef.current.lines.length > 0 && dispatch({ type: "quantityDialog", open: true }),
      onOpenDiscount: actions.focusDiscount,
      onToggleCustomerDisplay: () => void toggleCustomerWindow(),
      onQuickCashPayment: () => {
        const s = stateRef.current;
        if (s.lines.length > 0 && !s.processing) void complete("CASH");
      },
      onCardPayment: actions.payByCard,
      onSelectCustomer: actions.openCustomers,
      onCancelCart: actions.clearCart,
      onCloseModal: () => dispatch({ type: "closeDialogs" }),
      onReturnFocus: () =>
        window.setTimeout(() => {
          if (stateRef.current.mode === "BARCODE" && !document.querySelector('[role="dialog"], [role="alertdialog"]')) barcodeRef.current?.focus();
        }, 0),
      onNavigateUp: () => dispatch({ type: "navigate", delta: -1 }),
      onNavigateDown: () => dispatch({ type: "navigate", delta: 1 }),
      onDeleteSelectedLine: () => dispatch({ type: "remove", index: stateRef.current.selected }),
      onIncrementQuantity: () => dispatch({ type: "changeQuantity", index: stateRef.current.selected, delta: 1 }),
      onDecrementQuantity: () => dispatch({ type: "changeQuantity", index: stateRef.current.selected, delta: -1 }),
    },
  });

  // When the last dialog closes or a completion ends, the cashier is back at
  // the barcode field.
  const wasBusy = useRef(false);
  useEffect(() => {
    const busy = modalOpen || state.completing;
    const was = wasBusy.current;
    wasBusy.current = busy;
    if (!was || busy || stateRef.current.mode !== "BARCODE") return;
    const t = window.setTimeout(() => {
      if (!document.querySelector('[role="dialog"], [role="alertdialog"]')) barcodeRef.current?.focus();
    }, 0);
    return () => window.clearTimeout(t);
  }, [modalOpen, state.completing]);

  // A press outside the input area closes the search list.
  useEffect(() => {
    if (!state.searchOpen) return;
    const onDown = (e: MouseEvent) => {
      if (inputAreaRef.current && !inputAreaRef.current.contains(e.target as Node)) dispatch({ type: "searchOpen", open: false });
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [state.searchOpen]);

  const results = state.searchOpen ? found.data.rows : NO_ROWS;

  return {
    state,
    actions,
    refs: { barcode: barcodeRef, search: searchRef, discount: discountRef, inputArea: inputAreaRef },
    results,
    resultsFor: found.data.text,
    foundRev,
    barcodeText,
    lookingUp,
    searchText,
    setSearchText,
    highlight,
    setHighlight,
    category,
    setCategory,
    scanStatus: scanner.status,
    productsError: found.error,
    reloadProducts,
    selectedLine: state.lines[state.selected] ?? null,
    quantityLine: (state.quantityLineId !== null ? state.lines.find((l) => l.line_id === state.quantityLineId) : state.lines[state.selected]) ?? null,
    retryTotals,
    reprint,
    dismissPrintFailure: () => dispatch({ type: "printDone" }),
    freshTotals: state.totalsRev === state.rev ? state.totals : null,
  };
}

export type Till = ReturnType<typeof useTill>;
