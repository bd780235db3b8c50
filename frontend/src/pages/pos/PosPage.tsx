// The till: scanning and the cart, the totals, the draft that survives a
// restart, the customer display's snapshot, and the payment.
import { Barcode, LayoutGrid, Search, UserRound, X, Zap } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from "react";
import { type CartLineInput, type CartTotals, commands, errorText, isDesktopShell, type ProductListRow } from "../../bridge";
import { toggleCustomerWindow } from "../../components/layout/windowControls";
import { kurusPointText } from "../../lib/money";
import { getSettings } from "../../services/storeSettings";
import { buildSnapshot, cappedDiscountKurus, discountKurus, localTotals } from "./cart";
import { CartTable } from "./CartTable";
import { CatalogDialog } from "./CatalogDialog";
import { CustomerDialog } from "./CustomerDialog";
import { sendCustomerSnapshot } from "./customerSnapshot";
import { DraftSaver } from "./draftSaver";
import { PaymentDialog } from "./PaymentDialog";
import { ALL_CATEGORIES, indexProducts, searchProducts } from "./productSearch";
import { QuantityDialog } from "./QuantityDialog";
import { labelFor } from "./sale";
import { SearchList } from "./SearchList";
import { initialTill, tillReducer } from "./tillReducer";
import { TotalsPanel } from "./TotalsPanel";
import { useCompletion } from "./useCompletion";
import { useScannerDetector } from "./useScannerDetector";
import { useTillKeys } from "./useTillKeys";

// The totals of a cart: the core's, or the page's own when the core cannot.
export async function computeTotals(lines: CartLineInput[], discount: number): Promise<CartTotals> {
  if (isDesktopShell()) {
    try {
      return await commands.calculateCart(lines, discount);
    } catch (e) {
      console.error("KDV hesaplama hatası:", e);
    }
  }
  return localTotals(lines, discount);
}

const round2 = (ms: number) => Math.round(ms * 100) / 100;

export default function PosPage({ onSaleSuccess }: { onSaleSuccess?: (receiptNo: string, netTotal: number) => void } = {}) {
  const [state, dispatch] = useReducer(tillReducer, initialTill);
  const stateRef = useRef(state);
  stateRef.current = state;
  const inShell = useMemo(isDesktopShell, []);

  const [products, setProducts] = useState<ProductListRow[]>([]);
  const productsRef = useRef(products);
  productsRef.current = products;
  const index = useMemo(() => indexProducts(products), [products]);
  const [barcodeText, setBarcodeText] = useState("");
  const [lookingUp, setLookingUp] = useState(false);
  const [searchText, setSearchText] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [category, setCategory] = useState(ALL_CATEGORIES);

  const barcodeRef = useRef<HTMLInputElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const discountRef = useRef<HTMLInputElement>(null);
  const inputAreaRef = useRef<HTMLDivElement>(null);

  const draft = useMemo(
    () =>
      new DraftSaver({
        save: (items, globalDiscount) => commands.saveDraftCart(items as CartLineInput[], globalDiscount),
        clear: () => commands.clearDraftCart(),
      }),
    [],
  );

  const productsStale = useRef(false);
  const reloadProducts = useCallback(() => {
    productsStale.current = false;
    if (!isDesktopShell()) return;
    commands
      .erpListProducts()
      .then(setProducts)
      .catch((e: unknown) => console.error("Katalog ürünleri yüklenemedi:", e));
  }, []);
  // After a sale the list's stock figures are old. Reading a large catalog
  // again takes the page for a while, so it is read when the list is next
  // shown (name search and catalog), not while the cashier scans the next
  // cart; a cashier already searching by name gets it at once.
  const productsChanged = useCallback(() => {
    productsStale.current = true;
    if (stateRef.current.mode === "MANUAL") reloadProducts();
  }, [reloadProducts]);

  // Opening: the product list, the draft, the focus.
  useEffect(() => {
    reloadProducts();
    if (inShell) {
      commands
        .loadDraftCart()
        .then((d) => dispatch({ type: "draftLoaded", items: d?.items ?? null, globalDiscount: d?.global_discount ?? 0 }))
        .catch(() => dispatch({ type: "draftLoaded", items: null, globalDiscount: 0 }));
    } else {
      dispatch({ type: "draftLoaded", items: null, globalDiscount: 0 });
    }
    barcodeRef.current?.focus();
  }, [inShell, reloadProducts]);

  // Totals after every change of the lines or the discount, asked for as
  // soon as the change is on screen (not a frame later).
  useLayoutEffect(() => {
    const { lines, discountTl, rev } = stateRef.current;
    if (lines.length === 0) return;
    void computeTotals(lines, cappedDiscountKurus(lines, discountTl)).then((totals) => dispatch({ type: "totals", rev, totals }));
  }, [state.rev]);

  const currentTotals = useCallback(async () => {
    const s = stateRef.current;
    if (s.totals && s.totalsRev === s.rev) return s.totals;
    return computeTotals(s.lines, cappedDiscountKurus(s.lines, s.discountTl));
  }, []);

  // The draft follows every change once the stored one has been read. It is
  // written once the change's totals are in, so the totals the cashier waits
  // for are asked first and the write does not stand in their way.
  const draftRev = useRef(0);
  const totalsFresh = state.lines.length === 0 || state.totalsRev === state.rev;
  useEffect(() => {
    if (!state.draftLoaded || !inShell || draftRev.current === state.rev || !totalsFresh) return;
    draftRev.current = state.rev;
    const { lines, discountTl } = stateRef.current;
    void draft.submit(lines.length > 0 ? { kind: "save", items: lines, globalDiscount: discountKurus(discountTl) } : { kind: "clear" });
  }, [state.rev, state.draftLoaded, inShell, draft, totalsFresh]);

  // The customer display follows the lines, totals, discount and selection;
  // a change of the lines is shown with its own totals, once they are in.
  useEffect(() => {
    if (!totalsFresh) return;
    sendCustomerSnapshot(
      buildSnapshot({
        lines: state.lines,
        totals: state.totals,
        discountTl: state.discountTl,
        selected: state.selected,
        storeName: getSettings().storeName,
        nowSeconds: Math.floor(Date.now() / 1000),
      }),
    );
  }, [state.lines, state.totals, state.discountTl, state.selected, totalsFresh]);

  const addByCode = useCallback(
    async (raw: string, hardware: boolean) => {
      const code = raw.trim();
      if (code === "") return;
      setLookingUp(true);
      dispatch({ type: "status", text: null });
      const started = performance.now();
      try {
        if (!isDesktopShell()) {
          dispatch({ type: "notFound", code, inShell: false });
          return;
        }
        const item = await commands.lookupBarcode(code);
        const ms = round2(performance.now() - started);
        if (item) dispatch({ type: "scanned", item, hardware, ms, now: Date.now() });
        else dispatch({ type: "notFound", code, inShell: true });
      } catch (e) {
        dispatch({ type: "lookupFailed", error: errorText(e) });
      } finally {
        setLookingUp(false);
        setBarcodeText("");
      }
    },
    [],
  );

  const scanner = useScannerDetector({ onScan: (code) => void addByCode(code, true) });

  const addProduct = useCallback((p: ProductListRow) => {
    dispatch({ type: "addProduct", product: p, now: Date.now() });
    setSearchText("");
    setHighlight(0);
    if (stateRef.current.mode === "MANUAL") searchRef.current?.focus();
  }, []);

  const switchMode = useCallback((mode: "BARCODE" | "MANUAL") => {
    if (mode === "MANUAL" && productsStale.current) reloadProducts();
    dispatch({ type: "mode", mode });
    window.setTimeout(() => (mode === "BARCODE" ? barcodeRef.current : searchRef.current)?.focus(), 50);
  }, [reloadProducts]);

  const complete = useCompletion({ stateRef, dispatch, productsRef, reloadProducts: productsChanged, currentTotals, draft, onSaleSuccess });

  const printLabels = useCallback(async (format: "zpl" | "tspl") => {
    const lines = stateRef.current.lines;
    if (lines.length === 0 || !isDesktopShell()) return;
    try {
      const items = await Promise.all(lines.map((l) => commands.lookupBarcode(l.sku).catch(() => null)));
      const labels = lines.map((l, i) => labelFor(l, items[i] ?? null));
      const printer = getSettings().labelPrinterName || "Microsoft Print to PDF";
      await commands.printVariantLabels({ type: "usb", config: { printer_name: printer } }, format, labels);
      dispatch({ type: "status", text: format === "zpl" ? "ZPL etiket yazdırıldı." : "TSPL etiket yazdırıldı." });
    } catch (e) {
      dispatch({ type: "status", text: `Etiket Hatası: ${errorText(e)}` });
    }
  }, []);

  const clearCart = useCallback(() => dispatch({ type: "clear" }), []);
  const modalOpen = state.quantityOpen || state.paymentOpen || state.catalogOpen || state.customerOpen;

  useTillKeys({
    isModalOpen: modalOpen || state.searchOpen,
    handlers: {
      onOpenCatalog: () => switchMode(stateRef.current.mode === "BARCODE" ? "MANUAL" : "BARCODE"),
      onOpenQuantity: () => stateRef.current.lines.length > 0 && dispatch({ type: "quantityDialog", open: true }),
      onOpenDiscount: () => discountRef.current?.focus(),
      onToggleCustomerDisplay: () => void toggleCustomerWindow(),
      onQuickCashPayment: () => {
        const s = stateRef.current;
        if (s.lines.length > 0 && !s.processing) void complete("CASH");
      },
      onCardPayment: () => dispatch({ type: "pay", method: "CARD" }),
      onSelectCustomer: () => dispatch({ type: "customerDialog", open: true }),
      onCancelCart: clearCart,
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

  const results = useMemo(() => (state.searchOpen ? searchProducts(index, searchText) : []), [state.searchOpen, index, searchText]);
  const selectedLine = state.lines[state.selected] ?? null;
  const freshTotals = state.totalsRev === state.rev ? state.totals : null;
  const c = state.customer;

  return (
    <section className="flex h-full min-w-0 flex-col gap-3 bg-[#f7f7f5] p-3 2xl:p-4" data-testid="pos-page">
      <h1 className="sr-only">Hızlı Satış (Kasa)</h1>
      <div className="rounded-2xl border border-zinc-200 bg-white p-3">
        <div className="flex flex-wrap items-center gap-2">
          <div className="flex rounded-xl bg-zinc-100 p-1 text-sm">
            <button
              type="button"
              title="Barkod Okuyucu Modu [F1]"
              aria-pressed={state.mode === "BARCODE"}
              onClick={() => switchMode("BARCODE")}
              className={`flex items-center gap-1 rounded-lg px-3 py-1.5 font-medium ${state.mode === "BARCODE" ? "bg-white shadow" : "text-zinc-500"}`}
            >
              <Barcode className="size-4" aria-hidden />
              Barkod Modu
            </button>
            <button
              type="button"
              title="İsimle Arama ve Elle Satış Modu [F1]"
              aria-pressed={state.mode === "MANUAL"}
              onClick={() => switchMode("MANUAL")}
              className={`flex items-center gap-1 rounded-lg px-3 py-1.5 font-medium ${state.mode === "MANUAL" ? "bg-white shadow" : "text-zinc-500"}`}
            >
              <Search className="size-4" aria-hidden />
              Elle Satış (İsimle Ara)
            </button>
          </div>
          {c ? (
            <div className="flex items-center gap-2 rounded-xl border border-[#A66B49]/30 bg-[#A66B49]/5 px-2 py-1 text-sm" data-testid="topbar-customer">
              <span className="flex size-6 items-center justify-center rounded-full bg-[#A66B49] text-xs font-bold text-white">{c.name.charAt(0)}</span>
              <span className="font-medium">{c.name}</span>
              <span className="text-xs text-zinc-500">(₺{kurusPointText(c.current_balance)})</span>
              <button type="button" title="Müşteri seçimini kaldır" onClick={() => dispatch({ type: "selectCustomer", customer: null })} className="text-zinc-400">
                <X className="size-3" aria-hidden />
              </button>
            </div>
          ) : (
            <button
              type="button"
              title="Müşteri Seç [F10]"
              onClick={() => dispatch({ type: "customerDialog", open: true })}
              className="flex items-center gap-1 rounded-xl border border-zinc-200 px-3 py-1.5 text-sm font-medium text-zinc-700 hover:bg-zinc-50"
            >
              <UserRound className="size-4" aria-hidden />
              Müşteri Seç
            </button>
          )}
          <div className="ml-auto flex items-center gap-2 text-xs">
            <span
              title="Optik donanım barkod okuyucu her iki modda da arka planda çalışmaya devam eder."
              data-testid="scanner-chip"
              className={`flex items-center gap-1 rounded-full px-2 py-1 ${scanner.isScanning ? "bg-amber-100 text-amber-800" : "bg-zinc-100 text-zinc-600"}`}
            >
              <Zap className="size-3" aria-hidden />
              {scanner.isScanning ? "⚡ Okunuyor..." : "HID Okuyucu"}
              {scanner.lastScannedBarcode && (
                <span className="font-mono">
                  {scanner.lastScannedBarcode} ({scanner.lastScanDurationMs} ms)
                </span>
              )}
            </span>
          </div>
        </div>
        <div ref={inputAreaRef} className="relative mt-2">
          {state.mode === "BARCODE" ? (
            <form
              className="flex gap-2"
              onSubmit={(e) => {
                e.preventDefault();
                void addByCode(barcodeText, false);
              }}
            >
              <input
                ref={barcodeRef}
                data-testid="barcode-input"
                data-till-line-keys=""
                value={barcodeText}
                onChange={(e) => setBarcodeText(e.target.value)}
                placeholder="Barkod okutun veya EAN-13 kodu girin [F1 ile Elle Satışa Geç]..."
                className="min-w-0 flex-1 rounded-xl border border-zinc-300 px-4 py-2 font-mono text-lg focus:border-[#A66B49] focus:outline-none"
                autoComplete="off"
              />
              <button type="submit" disabled={lookingUp} className="rounded-xl bg-[#A66B49] px-6 font-semibold text-white disabled:opacity-60">
                {lookingUp ? "Aranıyor..." : "Ekle"}
              </button>
            </form>
          ) : (
            <div className="flex gap-2">
              <div className="relative flex-1">
                <input
                  ref={searchRef}
                  data-testid="search-input"
                  value={searchText}
                  onChange={(e) => {
                    setSearchText(e.target.value);
                    setHighlight(0);
                    dispatch({ type: "searchOpen", open: true });
                  }}
                  onFocus={() => dispatch({ type: "searchOpen", open: true })}
                  onKeyDown={(e) => {
                    if (e.key === "ArrowDown") {
                      e.preventDefault();
                      setHighlight((h) => Math.min(results.length - 1, h + 1));
                    } else if (e.key === "ArrowUp") {
                      e.preventDefault();
                      setHighlight((h) => Math.max(0, h - 1));
                    } else if (e.key === "Enter") {
                      e.preventDefault();
                      const p = results[highlight];
                      if (p) addProduct(p);
                    } else if (e.key === "Escape") {
                      dispatch({ type: "searchOpen", open: false });
                    }
                  }}
                  placeholder="Ürün adı, marka, model veya kod ile ara (Örn: Tişört, Pantolon, URN-1001)..."
                  className="w-full rounded-xl border border-zinc-300 px-4 py-3 pr-10 text-lg focus:border-[#A66B49] focus:outline-none"
                  autoComplete="off"
                />
                {searchText && (
                  <button
                    type="button"
                    aria-label="Aramayı temizle"
                    onClick={() => {
                      setSearchText("");
                      searchRef.current?.focus();
                    }}
                    className="absolute top-3.5 right-3 text-zinc-400"
                  >
                    <X className="size-4" aria-hidden />
                  </button>
                )}
              </div>
              <button
                type="button"
                title="Tüm ürünleri dokunmatik kartlar halinde gör"
                onClick={() => dispatch({ type: "catalogDialog", open: true })}
                className="flex items-center gap-1 rounded-xl border border-zinc-300 px-4 font-semibold text-zinc-700 hover:bg-zinc-50"
              >
                <LayoutGrid className="size-4" aria-hidden />
                Katalog
              </button>
            </div>
          )}
          {state.mode === "MANUAL" && state.searchOpen && (
            <SearchList results={results} searchText={searchText} highlighted={highlight} onHighlight={setHighlight} onPick={addProduct} />
          )}
        </div>
        <div className="mt-1 min-h-5 truncate text-sm text-zinc-600" data-testid="pos-status" role="status">
          {state.status}
        </div>
      </div>

      <div className="flex min-h-0 min-w-0 flex-1 gap-3">
        <CartTable
          items={state.lines}
          selectedLineIndex={state.selected}
          calculatedReceipt={freshTotals}
          draftCartRecovered={state.draftRecovered}
          onSelectLine={(i) => dispatch({ type: "select", index: i })}
          onUpdateQuantity={(i, delta) => dispatch({ type: "changeQuantity", index: i, delta })}
          onOpenQuantityModal={(i) => {
            dispatch({ type: "select", index: i });
            dispatch({ type: "quantityDialog", open: true });
          }}
          onRemoveLine={(i) => dispatch({ type: "remove", index: i })}
          onClearCart={clearCart}
          onPrintLabels={(f) => void printLabels(f)}
        />
        <TotalsPanel
          ref={discountRef}
          receiptTotals={state.totals}
          globalDiscountTl={state.discountTl}
          itemCount={state.lines.length}
          isProcessing={state.processing}
          selectedCustomer={c}
          onClearCustomer={() => dispatch({ type: "selectCustomer", customer: null })}
          onOpenCustomerModal={() => dispatch({ type: "customerDialog", open: true })}
          onQuickCash={() => void complete("CASH")}
          onCardPayment={() => dispatch({ type: "pay", method: "CARD" })}
          onOpenVeresiye={() => dispatch({ type: "pay", method: "VERESIYE" })}
          onOpenDiscountModal={() => discountRef.current?.focus()}
          onGlobalDiscountChange={(tl) => dispatch({ type: "discount", tl })}
        />
      </div>

      <QuantityDialog
        isOpen={state.quantityOpen}
        item={selectedLine}
        onConfirm={(q) => dispatch({ type: "setQuantity", quantity: q })}
        onClose={() => dispatch({ type: "quantityDialog", open: false })}
      />
      <CatalogDialog
        isOpen={state.catalogOpen}
        index={index}
        lines={state.lines}
        searchText={searchText}
        onSearchText={setSearchText}
        category={category}
        onCategory={setCategory}
        onPick={(p) => {
          dispatch({ type: "addProduct", product: p, now: Date.now() });
          setSearchText("");
        }}
        onClose={() => dispatch({ type: "catalogDialog", open: false })}
      />
      <PaymentDialog
        isOpen={state.paymentOpen}
        netTotalKurus={state.totals?.net_total ?? 0}
        initialMethod={state.paymentMethod}
        isProcessing={state.processing}
        selectedCustomer={c}
        onOpenCustomerSelect={() => dispatch({ type: "customerDialog", open: true })}
        onConfirm={(method, _instalments, received, customerId) => void complete(method, received, customerId)}
        onClose={() => dispatch({ type: "paymentDialog", open: false })}
      />
      <CustomerDialog
        isOpen={state.customerOpen}
        selectedCustomerId={c?.id ?? null}
        onSelectCustomer={(customer) => dispatch({ type: "selectCustomer", customer })}
        onClose={() => dispatch({ type: "customerDialog", open: false })}
      />
    </section>
  );
}
