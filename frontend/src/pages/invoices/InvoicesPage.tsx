// The invoice page: the purchase and sales invoices the core keeps, one
// invoice as its A4 document or journal entry, e-Archive approval, the
// invoicing of past register sales, and the form for new invoices
// (useInvoices holds the data).
import { FileText, History, RefreshCw, Search, X } from "lucide-react";
import type { InvoiceRow } from "../../bridge/types";
import { LoadError } from "../../components/loaded";
import { type Column, DataTable } from "../../components/table/DataTable";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { SummaryCard } from "../../components/SummaryCard";
import { fromUnixSeconds, turkishDate } from "../../lib/dates";
import { formatKurus } from "../../lib/money";
import { type TypeFilter, isSale, typeTitle } from "./invoiceLogic";
import { InvoicePageDialogs } from "./InvoicePageDialogs";
import { useInvoices } from "./useInvoices";

const ROW_HEIGHT = 45;

// The list's columns; a row opens its invoice, as its "Belge" button does.
const COLUMNS = (open: (r: InvoiceRow) => void): Column<InvoiceRow>[] => [
  { key: "no", header: "Evrak No", cell: (r) => r.invoice_no, className: "font-mono text-xs" },
  {
    key: "type",
    header: "Tür",
    cell: (r) => <span className={`rounded px-2 py-0.5 text-xs font-semibold ${isSale(r) ? "bg-emerald-50 text-emerald-700" : "bg-sky-50 text-sky-700"}`}>{typeTitle(r)}</span>,
  },
  { key: "account", header: "Cari Hesap", cell: (r) => r.account_name, className: "max-w-64 truncate", title: (r) => r.account_name },
  { key: "date", header: "Tarih", cell: (r) => turkishDate(fromUnixSeconds(r.issue_date)) },
  { key: "warehouse", header: "İşlem Deposu", cell: (r) => r.warehouse_name, className: "max-w-56 truncate", title: (r) => r.warehouse_name },
  { key: "taxable", header: "KDV Matrahı", numeric: true, cell: (r) => formatKurus(r.taxable_total) },
  { key: "tax", header: "KDV Tutarı", numeric: true, cell: (r) => formatKurus(r.tax_total) },
  { key: "net", header: "Genel Toplam", numeric: true, cell: (r) => formatKurus(r.net_total), className: "font-semibold" },
  {
    key: "actions",
    header: "İşlemler",
    actions: true,
    cell: (r) => (
      <button
        type="button"
        title="Faturayı ve Yevmiye Fişini Görüntüle"
        onClick={(e) => {
          e.stopPropagation();
          open(r);
        }}
        className="inline-flex items-center gap-1 rounded-lg border border-zinc-200 px-2 py-1 text-xs font-medium text-zinc-700 hover:bg-white"
      >
        <FileText size={14} /> Belge
      </button>
    ),
  },
];

export default function InvoicesPage() {
  const data = useInvoices();
  const { invoiceList, refList, newProductList, summary, filter, search, syncing } = data;
  const loading = invoiceList.loading;

  const typeButton = (value: TypeFilter, label: string, count: number) => (
    <button
      type="button"
      onClick={() => data.setFilter(value)}
      className={`rounded-lg px-3 py-1.5 text-sm font-medium ${filter === value ? "bg-zinc-900 text-white" : "bg-white text-zinc-700 hover:bg-zinc-50"}`}
    >
      {label} ({count})
    </button>
  );

  return (
    <section className="mx-auto max-w-7xl">
      <div className="no-print space-y-5">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold text-zinc-900">Alış & Satış Faturaları</h1>
            <p className="mt-1 text-sm text-zinc-500" data-testid="invoices-count-line">
              Toplam {summary.count} kayıtlı fatura ve evrak
            </p>
          </div>
          <div className="flex flex-wrap gap-2">
            <button
              type="button"
              title="Listeyi Yenile"
              aria-label="Listeyi Yenile"
              onClick={data.reloadAll}
              className={secondaryButton}
            >
              <RefreshCw size={16} className={loading ? "animate-spin" : ""} />
            </button>
            <button
              type="button"
              title="Faturalandırılmamış geçmiş satışları faturalandır"
              disabled={syncing}
              onClick={() => void data.syncPastSales()}
              className={`${secondaryButton} flex items-center gap-1.5 disabled:opacity-60`}
            >
              <History size={16} /> {syncing ? "Faturalandırılıyor..." : "Geçmiş Satışları Faturalandır"}
            </button>
            <button type="button" data-tour="invoices-purchase" className={actionButton} onClick={() => data.startForm("PURCHASE")}>
              Yeni Alış Faturası
            </button>
            <button type="button" className={secondaryButton} onClick={() => data.startForm("SALE")}>
              Yeni Satış Faturası
            </button>
          </div>
        </div>

        <LoadError what="Fatura listesi" error={invoiceList.error} onRetry={() => void invoiceList.reload()} />
        <LoadError what="Cari, depo ve ürün listeleri" error={refList.error} onRetry={() => void refList.reload()} />
        <LoadError what="Kategori ve birim listeleri" error={newProductList.error} onRetry={() => void newProductList.reload()} />

        <div className="grid gap-4 sm:grid-cols-3" data-testid="invoice-cards">
          <SummaryCard title="Toplam Satış Faturaları" badge={`${summary.saleCount} Satış`} value={formatKurus(summary.saleTotal)} note="" testId="invoice-card-sales" />
          <SummaryCard title="Toplam Alış Faturaları" badge={`${summary.purchaseCount} Alış`} value={formatKurus(summary.purchaseTotal)} note="" testId="invoice-card-purchases" />
          <SummaryCard title="Toplam Evrak Sayısı" badge="Evrak" value={String(summary.count)} note="" testId="invoice-card-count" />
        </div>

        <div className="flex flex-wrap items-center justify-between gap-3">
          <div className="flex gap-1 rounded-xl border border-zinc-200 bg-zinc-100 p-1">
            {typeButton("ALL", "Tüm Evraklar", summary.count)}
            {typeButton("PURCHASE", "Alış Faturaları", summary.purchaseCount)}
            {typeButton("SALE", "Satış Faturaları", summary.saleCount)}
          </div>
          <div className="relative w-80">
            <Search size={16} className="absolute left-3 top-2.5 text-zinc-400" />
            <input
              value={search}
              onChange={(e) => data.setSearch(e.target.value)}
              placeholder="Fatura no, cari veya depo ile ara..."
              data-testid="invoice-search"
              className="w-full rounded-lg border border-zinc-200 bg-white py-2 pl-9 pr-8 text-sm focus:border-zinc-400 focus:outline-none"
            />
            {search !== "" && (
              <button type="button" aria-label="Aramayı temizle" onClick={() => data.setSearch("")} className="absolute right-2 top-2 text-zinc-400">
                <X size={16} />
              </button>
            )}
          </div>
        </div>

        <div className="overflow-hidden rounded-2xl border border-zinc-200 bg-white">
          <div className="border-b border-zinc-100 px-4 py-3 text-sm font-semibold text-zinc-800">
            Fatura & Evrak Listesi ({invoiceList.total} Kayıt)
          </div>
          <DataTable<InvoiceRow>
            columns={COLUMNS(data.openInvoice)}
            rowHeight={ROW_HEIGHT}
            count={invoiceList.total}
            rowAt={invoiceList.rowAt}
            onWindow={invoiceList.want}
            rowKey={(r) => r.id}
            onRowClick={data.openInvoice}
            testId="invoice-table"
            rowTestId="invoice-row"
            scrollerTestId="invoice-scroller"
            empty={
              invoiceList.error !== null
                ? "Fatura listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin."
                : invoiceList.ready
                  ? "Kayıtlı fatura evrakı bulunamadı."
                  : "Faturalar okunuyor..."
            }
          />
        </div>
      </div>

      <InvoicePageDialogs data={data} />
    </section>
  );
}
