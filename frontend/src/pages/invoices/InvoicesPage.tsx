// The invoice page: the purchase and sales invoices the core keeps, one
// invoice as its A4 document or journal entry, e-Archive approval, the
// invoicing of past register sales, and the form for new invoices.
import { FileText, History, RefreshCw, Search, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/invoke";
import { isDesktopShell } from "../../bridge/shell";
import type { InvoiceRow, InvoiceType } from "../../bridge/types";
import { LoadError, useLoaded } from "../../components/loaded";
import { useToast } from "../../components/notices";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { SummaryCard } from "../../components/SummaryCard";
import { fromUnixSeconds, turkishDate } from "../../lib/dates";
import { formatKurus } from "../../lib/money";
import { downloadText, printUnderTitle } from "../../lib/print";
import { getSettings } from "../../services/storeSettings";
import { accountsFor, type InvoiceFormState, openForm, type ReferenceLists } from "./formLogic";
import { InvoiceDialog, type InvoiceView, type OpenInvoice } from "./InvoiceDialog";
import { InvoiceForm } from "./InvoiceForm";
import { isSale, summarize, type TypeFilter, typeTitle, visibleInvoices, xmlFileName } from "./invoiceLogic";
import { useInvoiceSave } from "./useInvoiceSave";

const EMPTY_REFS: ReferenceLists = { accounts: [], warehouses: [], products: [], categories: [], units: [] };
const NO_INVOICES: InvoiceRow[] = [];

const loadInvoiceRows = async (): Promise<InvoiceRow[]> => (isDesktopShell() ? commands.erpListInvoices() : NO_INVOICES);

// The form's lists, read once with the page and again after a saved invoice
// (which may have made products and moved balances).
async function loadReferenceLists(): Promise<ReferenceLists> {
  if (!isDesktopShell()) return EMPTY_REFS;
  const [accounts, warehouses, products, categories, units] = await Promise.all([
    commands.erpListAccounts(null),
    commands.erpListWarehouses(),
    commands.erpListProducts(),
    // Categories and units only fill the new-product fields: without them the form still works.
    commands.erpListCategories().catch(() => []),
    commands.erpListUnits().catch(() => []),
  ]);
  return { accounts, warehouses, products, categories, units };
}

export default function InvoicesPage() {
  const toast = useToast();
  const invoiceList = useLoaded(loadInvoiceRows, NO_INVOICES);
  const refList = useLoaded(loadReferenceLists, EMPTY_REFS);
  const invoices = invoiceList.data;
  const refs = refList.data;
  const loadInvoices = invoiceList.reload;
  const loadRefs = refList.reload;
  const loading = invoiceList.loading;
  const [filter, setFilter] = useState<TypeFilter>("ALL");
  const [search, setSearch] = useState("");
  const [open, setOpen] = useState<OpenInvoice | null>(null);
  const openId = useRef<string | null>(null);
  const [approving, setApproving] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [form, setForm] = useState<InvoiceFormState | null>(null);
  const [formShown, setFormShown] = useState(false);

  // The form's first choices once the lists are known.
  useEffect(() => {
    setForm((f) =>
      f === null || (f.accountId !== "" && f.warehouseId !== "")
        ? f
        : {
            ...f,
            accountId: f.accountId || accountsFor(refs.accounts, f.type)[0]?.id || "",
            warehouseId: f.warehouseId || refs.warehouses[0]?.id || "",
          },
    );
  }, [refs]);

  const visible = useMemo(() => visibleInvoices(invoices, filter, search), [invoices, filter, search]);
  const summary = useMemo(() => summarize(invoices), [invoices]);
  const store = useMemo(getSettings, [open?.invoice.id]);

  const openInvoice = useCallback(async (invoice: InvoiceRow) => {
    openId.current = invoice.id;
    setOpen({ invoice, lines: [], linesLoading: true, entry: null, entryLoading: true, view: "GIB" });
    if (!isDesktopShell()) {
      setOpen((o) => (o && o.invoice.id === invoice.id ? { ...o, linesLoading: false, entryLoading: false } : o));
      return;
    }
    const lines = await commands.erpGetInvoiceDetails(invoice.id).catch((e: unknown) => {
      console.error("Fatura kalemleri yüklenemedi:", e);
      return [];
    });
    if (openId.current !== invoice.id) return;
    setOpen((o) => (o && o.invoice.id === invoice.id ? { ...o, lines, linesLoading: false } : o));
    const entry = await commands.erpGetInvoiceJournalEntry(invoice.id).catch((e: unknown) => {
      console.error("Yevmiye kaydı yüklenemedi:", e);
      return null;
    });
    if (openId.current !== invoice.id) return;
    setOpen((o) => (o && o.invoice.id === invoice.id ? { ...o, entry, entryLoading: false } : o));
  }, []);

  const closeInvoice = () => {
    openId.current = null;
    setOpen(null);
  };

  // Issues the open invoice towards the e-Archive through the core; the
  // answer's number, UUID and status become the open invoice's.
  const issue = async (invoiceId: string) => {
    const result = await commands.erpIssueGibInvoice(invoiceId);
    setOpen((o) =>
      o && o.invoice.id === invoiceId
        ? {
            ...o,
            invoice: { ...o.invoice, invoice_no: result.invoice_no, gib_status: result.gib_status, gib_uuid: result.gib_uuid },
            entry: result.journal_entry ?? o.entry,
          }
        : o,
    );
    return result;
  };

  const approve = async () => {
    if (!open || !isDesktopShell()) return;
    setApproving(true);
    try {
      const result = await issue(open.invoice.id);
      toast.success(
        "GİB e-Arşiv Fatura Kesildi!",
        `${result.invoice_no} no'lu fatura e-Arşiv faturası olarak yerelde onaylandı ve TDHP yevmiye fişi bağlandı; entegratöre gönderilmedi.`,
      );
      void loadInvoices();
    } catch (e) {
      toast.error("GİB Fatura Hatası", errorText(e));
    } finally {
      setApproving(false);
    }
  };

  // The core's UBL-TR document of the approved invoice (issuing an approved
  // invoice again answers the same number, UUID and document).
  const downloadXml = async () => {
    if (!open || !isDesktopShell()) return;
    setDownloading(true);
    try {
      const result = await issue(open.invoice.id);
      downloadText(xmlFileName(result.invoice_no), result.ubl_xml, "application/xml;charset=utf-8");
    } catch (e) {
      toast.error("XML İndirme Hatası", errorText(e));
    } finally {
      setDownloading(false);
    }
  };

  const syncPastSales = async () => {
    if (!isDesktopShell() || syncing) return;
    setSyncing(true);
    try {
      const count = await commands.erpSyncPastSales();
      if (count > 0) {
        toast.success(
          "Geçmiş Satışlar Faturalandırıldı!",
          `${count} adet geçmiş satış için resmi fatura, UBL-TR 1.2 e-Arşiv ve TDHP yevmiye fişi başarıyla oluşturuldu.`,
        );
      } else {
        toast.info("Tüm Satışlar Güncel", "Tüm geçmiş satışlar zaten faturalandırılmış ve muhasebe kayıtları tamamlanmış durumda.");
      }
      await loadInvoices();
    } catch (e) {
      toast.error("Geçmiş Satış Senkronizasyon Hatası", errorText(e));
    } finally {
      setSyncing(false);
    }
  };

  const startForm = (type: InvoiceType) => {
    setForm((prev) => openForm(prev, type, refs));
    setFormShown(true);
  };

  const { saving, save } = useInvoiceSave({
    onSaved: async () => {
      setFormShown(false);
      await loadInvoices();
      await loadRefs();
    },
  });

  const typeButton = (value: TypeFilter, label: string, count: number) => (
    <button
      type="button"
      onClick={() => setFilter(value)}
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
              Toplam {invoices.length} kayıtlı fatura ve evrak
            </p>
          </div>
          <div className="flex flex-wrap gap-2">
            <button
              type="button"
              title="Listeyi Yenile"
              aria-label="Listeyi Yenile"
              onClick={() => {
                void loadInvoices();
                void loadRefs();
              }}
              className={secondaryButton}
            >
              <RefreshCw size={16} className={loading ? "animate-spin" : ""} />
            </button>
            <button
              type="button"
              title="Faturalandırılmamış geçmiş satışları faturalandır"
              disabled={syncing}
              onClick={() => void syncPastSales()}
              className={`${secondaryButton} flex items-center gap-1.5 disabled:opacity-60`}
            >
              <History size={16} /> {syncing ? "Faturalandırılıyor..." : "Geçmiş Satışları Faturalandır"}
            </button>
            <button type="button" data-tour="invoices-purchase" className={actionButton} onClick={() => startForm("PURCHASE")}>
              Yeni Alış Faturası
            </button>
            <button type="button" className={secondaryButton} onClick={() => startForm("SALE")}>
              Yeni Satış Faturası
            </button>
          </div>
        </div>

        <LoadError what="Fatura listesi" error={invoiceList.error} onRetry={() => void loadInvoices()} />
        <LoadError what="Cari, depo ve ürün listeleri" error={refList.error} onRetry={() => void loadRefs()} />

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
              onChange={(e) => setSearch(e.target.value)}
              placeholder="Fatura no, cari veya depo ile ara..."
              data-testid="invoice-search"
              className="w-full rounded-lg border border-zinc-200 bg-white py-2 pl-9 pr-8 text-sm focus:border-zinc-400 focus:outline-none"
            />
            {search !== "" && (
              <button type="button" aria-label="Aramayı temizle" onClick={() => setSearch("")} className="absolute right-2 top-2 text-zinc-400">
                <X size={16} />
              </button>
            )}
          </div>
        </div>

        <div className="overflow-hidden rounded-2xl border border-zinc-200 bg-white">
          <div className="border-b border-zinc-100 px-4 py-3 text-sm font-semibold text-zinc-800">
            Fatura & Evrak Listesi ({visible.length} Kayıt)
          </div>
          <table className="w-full text-left text-sm" data-testid="invoice-table">
            <thead className="bg-zinc-50 text-xs text-zinc-500">
              <tr>
                <th className="px-4 py-2">Evrak No</th>
                <th className="px-4 py-2">Tür</th>
                <th className="px-4 py-2">Cari Hesap</th>
                <th className="px-4 py-2">Tarih</th>
                <th className="px-4 py-2">İşlem Deposu</th>
                <th className="px-4 py-2 text-right">KDV Matrahı</th>
                <th className="px-4 py-2 text-right">KDV Tutarı</th>
                <th className="px-4 py-2 text-right">Genel Toplam</th>
                <th className="px-4 py-2 text-right">İşlemler</th>
              </tr>
            </thead>
            <tbody>
              {visible.length === 0 ? (
                <tr>
                  <td colSpan={9} className="px-4 py-10 text-center text-zinc-500">
                    {invoiceList.error !== null ? "Fatura listesi yüklenemedi; yukarıdaki hatayı giderip yeniden deneyin." : "Kayıtlı fatura evrakı bulunamadı."}
                  </td>
                </tr>
              ) : (
                visible.map((r) => (
                  <tr
                    key={r.id}
                    data-testid="invoice-row"
                    onClick={() => void openInvoice(r)}
                    className="cursor-pointer border-t border-zinc-100 hover:bg-zinc-50"
                  >
                    <td className="px-4 py-2 font-mono text-xs">{r.invoice_no}</td>
                    <td className="px-4 py-2">
                      <span className={`rounded px-2 py-0.5 text-xs font-semibold ${isSale(r) ? "bg-emerald-50 text-emerald-700" : "bg-sky-50 text-sky-700"}`}>
                        {typeTitle(r)}
                      </span>
                    </td>
                    <td className="px-4 py-2">{r.account_name}</td>
                    <td className="px-4 py-2">{turkishDate(fromUnixSeconds(r.issue_date))}</td>
                    <td className="px-4 py-2">{r.warehouse_name}</td>
                    <td className="px-4 py-2 text-right">{formatKurus(r.taxable_total)}</td>
                    <td className="px-4 py-2 text-right">{formatKurus(r.tax_total)}</td>
                    <td className="px-4 py-2 text-right font-semibold">{formatKurus(r.net_total)}</td>
                    <td className="px-4 py-2 text-right">
                      <button
                        type="button"
                        title="Faturayı ve Yevmiye Fişini Görüntüle"
                        onClick={(e) => {
                          e.stopPropagation();
                          void openInvoice(r);
                        }}
                        className="inline-flex items-center gap-1 rounded-lg border border-zinc-200 px-2 py-1 text-xs font-medium text-zinc-700 hover:bg-white"
                      >
                        <FileText size={14} /> Belge
                      </button>
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      </div>

      {open && (
        <InvoiceDialog
          open={open}
          account={refs.accounts.find((a) => a.id === open.invoice.account_id)}
          store={store}
          approving={approving}
          downloading={downloading}
          onView={(view: InvoiceView) => setOpen((o) => (o ? { ...o, view } : o))}
          onApprove={() => void approve()}
          onDownloadXml={() => void downloadXml()}
          onPrint={() => printUnderTitle(open ? `Fatura_${open.invoice.invoice_no}` : "Fatura")}
          onClose={closeInvoice}
        />
      )}

      {formShown && form && (
        <InvoiceForm
          form={form}
          refs={refs}
          saving={saving}
          onChange={setForm}
          onSave={() => void save(form, setForm)}
          onCancel={() => setFormShown(false)}
        />
      )}
    </section>
  );
}
