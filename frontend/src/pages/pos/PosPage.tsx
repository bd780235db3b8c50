// The till: the view over useTill. It draws the state the hook holds and
// hands the cashier's presses to the hook's actions.
import { Barcode, LayoutGrid, Search, UserRound, X, Zap } from "lucide-react";
import { memo } from "react";
import { LoadError } from "../../components/loaded";
import { formatKurus } from "../../lib/money";
import { CartTable } from "./CartTable";
import { CatalogDialog } from "./CatalogDialog";
import { CustomerDialog } from "./CustomerDialog";
import { PaymentDialog } from "./PaymentDialog";
import { QuantityDialog } from "./QuantityDialog";
import { ReadOnlyNotice } from "./ReadOnlyNotice";
import { SearchList } from "./SearchList";
import { TotalsPanel } from "./TotalsPanel";
import { type ScanStatusStore, useScanStatus } from "./useScannerDetector";
import { useTill } from "./useTill";

// The icons as elements made once: drawn again, a row or panel hands React
// the same element, and React leaves it as it is.
const zapIcon = <Zap className="size-3" aria-hidden />;
const barcodeIcon = <Barcode className="size-4" aria-hidden />;
const searchIcon = <Search className="size-4" aria-hidden />;
const smallClearIcon = <X className="size-3" aria-hidden />;
const customerIcon = <UserRound className="size-4" aria-hidden />;
const clearIcon = <X className="size-4" aria-hidden />;
const catalogIcon = <LayoutGrid className="size-4" aria-hidden />;

// The scanner's chip: a burst in progress and the last code read.
const ScannerChip = memo(function ScannerChip({ store }: { store: ScanStatusStore }) {
  const scanner = useScanStatus(store);
  return (
    <span
      title="Optik donanım barkod okuyucu her iki modda da arka planda çalışmaya devam eder."
      data-testid="scanner-chip"
      className={`flex items-center gap-1 rounded-full px-2 py-1 ${scanner.isScanning ? "bg-amber-100 text-amber-800" : "bg-zinc-100 text-zinc-600"}`}
    >
      {zapIcon}
      {scanner.isScanning ? "⚡ Okunuyor..." : "HID Okuyucu"}
      {scanner.lastScannedBarcode && (
        <span className="font-mono">
          {scanner.lastScannedBarcode} ({scanner.lastScanDurationMs} ms)
        </span>
      )}
    </span>
  );
});

// A code not found or a failure stands out from the line's usual notes.
const statusLooksWrong = (text: string | null) => text !== null && (text.includes("bulunamadı") || /Hata(sı)?:/.test(text));

export default function PosPage({ onSaleSuccess }: { onSaleSuccess?: (receiptNo: string, netTotal: number) => void } = {}) {
  const till = useTill({ onSaleSuccess });
  const { state, actions: a, refs, results, highlight, searchText } = till;
  const c = state.customer;

  return (
    <section
      className="flex h-full min-w-0 flex-col gap-3 bg-[#f7f7f5] p-3 2xl:p-4"
      data-testid="pos-page"
      data-draft-loaded={state.draftLoaded ? "true" : undefined}
    >
      <h1 className="sr-only">Hızlı Satış (Kasa)</h1>
      <ReadOnlyNotice />
      <div className="rounded-2xl border border-zinc-200 bg-white p-3">
        <div className="flex flex-wrap items-center gap-2">
          <div className="flex rounded-xl bg-zinc-100 p-1 text-sm">
            <button
              type="button"
              title="Barkod Okuyucu Modu [F1]"
              aria-pressed={state.mode === "BARCODE"}
              onClick={() => a.switchMode("BARCODE")}
              className={`flex items-center gap-1 rounded-lg px-3 py-1.5 font-medium ${state.mode === "BARCODE" ? "bg-white shadow" : "text-zinc-500"}`}
            >
              {barcodeIcon}
              Barkod Modu
            </button>
            <button
              type="button"
              title="İsimle Arama ve Elle Satış Modu [F1]"
              aria-pressed={state.mode === "MANUAL"}
              onClick={() => a.switchMode("MANUAL")}
              className={`flex items-center gap-1 rounded-lg px-3 py-1.5 font-medium ${state.mode === "MANUAL" ? "bg-white shadow" : "text-zinc-500"}`}
            >
              {searchIcon}
              Elle Satış (İsimle Ara)
            </button>
          </div>
          {c ? (
            <div className="flex items-center gap-2 rounded-xl border border-[#A66B49]/30 bg-[#A66B49]/5 px-2 py-1 text-sm" data-testid="topbar-customer">
              <span className="flex size-6 items-center justify-center rounded-full bg-[#A66B49] text-xs font-bold text-white">{c.name.charAt(0)}</span>
              <span className="font-medium">{c.name}</span>
              <span className="text-xs text-zinc-500">({formatKurus(c.current_balance)})</span>
              <button type="button" title="Müşteri seçimini kaldır" onClick={a.clearCustomer} className="text-zinc-400">
                {smallClearIcon}
              </button>
            </div>
          ) : (
            <button
              type="button"
              title="Müşteri Seç [F10]"
              onClick={a.openCustomers}
              className="flex items-center gap-1 rounded-xl border border-zinc-200 px-3 py-1.5 text-sm font-medium text-zinc-700 hover:bg-zinc-50"
            >
              {customerIcon}
              Müşteri Seç
            </button>
          )}
          <div className="ml-auto flex items-center gap-2 text-xs">
            <ScannerChip store={till.scanStatus} />
          </div>
        </div>
        <div ref={refs.inputArea} className="relative mt-2">
          {state.mode === "BARCODE" ? (
            <form
              className="flex gap-2"
              onSubmit={(e) => {
                e.preventDefault();
                a.addFieldCode();
              }}
            >
              <input
                ref={refs.barcode}
                data-testid="barcode-input"
                data-till-line-keys=""
                defaultValue={till.barcodeText.current}
                onChange={(e) => (till.barcodeText.current = e.target.value)}
                placeholder="Barkod okutun veya EAN-13 kodu girin [F1 ile Elle Satışa Geç]..."
                className="peer min-w-0 flex-1 rounded-xl border border-zinc-300 px-4 py-2 font-mono text-lg focus:border-[#A66B49] focus:outline-none data-[resting]:border-[#A66B49]"
                autoComplete="off"
              />
              {/* The field at rest draws its steady caret itself. */}
              <span
                aria-hidden
                data-testid="resting-caret"
                className="pointer-events-none absolute top-1/2 left-[17px] hidden h-[22px] w-px -translate-y-1/2 bg-current peer-data-[resting]:block"
              />
              <button type="submit" disabled={till.lookingUp} className="rounded-xl bg-[#A66B49] px-6 font-semibold text-white disabled:opacity-60">
                {till.lookingUp ? "Aranıyor..." : "Ekle"}
              </button>
            </form>
          ) : (
            <div className="flex gap-2">
              <div className="relative flex-1">
                <input
                  ref={refs.search}
                  data-testid="search-input"
                  value={searchText}
                  onChange={(e) => a.typeSearch(e.target.value)}
                  onFocus={a.openSearch}
                  onKeyDown={(e) => {
                    if (e.key === "ArrowDown") {
                      e.preventDefault();
                      till.setHighlight((h) => Math.min(results.length - 1, h + 1));
                    } else if (e.key === "ArrowUp") {
                      e.preventDefault();
                      till.setHighlight((h) => Math.max(0, h - 1));
                    } else if (e.key === "Enter") {
                      e.preventDefault();
                      // Only a row found for the text as it stands now.
                      const p = till.resultsFor === searchText.trim() ? results[highlight] : undefined;
                      if (p) a.addProduct(p);
                    } else if (e.key === "Escape") {
                      a.closeSearch();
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
                    onClick={a.clearSearch}
                    className="absolute top-3.5 right-3 text-zinc-400"
                  >
                    {clearIcon}
                  </button>
                )}
              </div>
              <button
                type="button"
                title="Tüm ürünleri dokunmatik kartlar halinde gör"
                onClick={a.openCatalog}
                className="flex items-center gap-1 rounded-xl border border-zinc-300 px-4 font-semibold text-zinc-700 hover:bg-zinc-50"
              >
                {catalogIcon}
                Katalog
              </button>
            </div>
          )}
          {state.mode === "MANUAL" && state.searchOpen && (
            <SearchList results={results} foundFor={till.resultsFor} searchText={searchText} highlighted={highlight} onHighlight={till.setHighlight} onPick={a.addProduct} />
          )}
        </div>
        <div
          className={`mt-1 min-h-5 truncate ${statusLooksWrong(state.status) ? "text-base font-semibold text-red-600" : "text-sm text-zinc-600"}`}
          data-testid="pos-status"
          role="status"
        >
          {state.status}
        </div>
        {state.printFailure && (
          <div className="mt-1 flex items-center gap-2 rounded-lg border border-amber-300 bg-amber-50 px-3 py-1.5 text-sm text-amber-900" data-testid="print-failure" role="alert">
            <span className="min-w-0 flex-1 truncate">
              Satış kaydedildi (Fiş #{state.printFailure.receiptNo}), ancak fiş yazdırılamadı: {state.printFailure.error}
            </span>
            {state.printFailure.job && (
              <button type="button" onClick={() => void till.reprint()} className="shrink-0 rounded-md bg-amber-600 px-2 py-1 text-xs font-semibold text-white hover:bg-amber-700">
                Tekrar Yazdır
              </button>
            )}
            <button type="button" aria-label="Kapat" onClick={till.dismissPrintFailure} className="shrink-0 rounded-md px-2 py-1 text-xs text-amber-800 hover:bg-amber-100">
              Kapat
            </button>
          </div>
        )}
      </div>
      <LoadError what="Ürün listesi" error={till.productsError} onRetry={till.reloadProducts} />

      <div className="flex min-h-0 min-w-0 flex-1 gap-3">
        <CartTable
          items={state.lines}
          selectedLineIndex={state.selected}
          calculatedReceipt={till.freshTotals}
          draftCartRecovered={state.draftRecovered}
          onSelectLine={a.selectLine}
          onUpdateQuantity={a.changeQuantity}
          onOpenQuantityModal={a.openQuantityFor}
          onRemoveLine={a.removeLine}
          onClearCart={a.clearCart}
          onPrintLabels={a.printLabels}
        />
        <TotalsPanel
          ref={refs.discount}
          receiptTotals={state.totals}
          totalsError={state.totalsError}
          onRetryTotals={till.retryTotals}
          pending={till.freshTotals === null}
          globalDiscountTl={state.discountTl}
          itemCount={state.lines.length}
          isProcessing={state.processing}
          selectedCustomer={c}
          onClearCustomer={a.clearCustomer}
          onOpenCustomerModal={a.openCustomers}
          onQuickCash={a.quickCash}
          onCardPayment={a.payByCard}
          onOpenVeresiye={a.payOnCredit}
          onOpenDiscountModal={a.focusDiscount}
          onGlobalDiscountChange={a.setDiscount}
        />
      </div>

      <QuantityDialog isOpen={state.quantityOpen} item={till.quantityLine} onConfirm={a.setQuantity} onClose={a.closeQuantity} />
      <CatalogDialog
        isOpen={state.catalogOpen}
        lines={state.lines}
        rev={till.foundRev}
        searchText={searchText}
        onSearchText={till.setSearchText}
        category={till.category}
        onCategory={till.setCategory}
        onPick={a.pickFromCatalog}
        onClose={a.closeCatalog}
      />
      <PaymentDialog
        isOpen={state.paymentOpen}
        netTotalKurus={state.totals?.net_total ?? 0}
        pending={till.freshTotals === null && state.totalsError === null}
        initialMethod={state.paymentMethod}
        isProcessing={state.processing}
        selectedCustomer={c}
        onOpenCustomerSelect={a.openCustomers}
        onConfirm={a.confirmPayment}
        onClose={a.closePayment}
      />
      <CustomerDialog
        isOpen={state.customerOpen}
        selectedCustomerId={c?.id ?? null}
        onSelectCustomer={a.selectCustomer}
        onClose={a.closeCustomers}
      />
    </section>
  );
}
