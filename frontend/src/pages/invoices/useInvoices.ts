// What the invoice page holds and does: the invoice list and the form's
// reference lists, the open invoice with its lines and journal entry, the
// form, and the core commands behind each button.
import { useCallback, useEffect, useMemo, useState } from "react";
import * as commands from "../../bridge/commands";
import { errorText } from "../../bridge/invoke";
import { isDesktopShell } from "../../bridge/shell";
import type { InvoiceItemRow, InvoiceRow, InvoiceType, JournalEntry, SellerIdentity } from "../../bridge/types";
import { useLoaded } from "../../components/loaded";
import { type PageAnswer, usePagedRows } from "../../components/table/usePagedRows";
import { useToast } from "../../components/notices";
import { downloadText } from "../../lib/print";
import { accountsFor, type InvoiceFormState, openForm, type ReferenceLists } from "./formLogic";
import type { InvoiceView, OpenInvoice } from "./InvoiceDialog";
import { type InvoiceSummary, pageSummary, type TypeFilter, xmlFileName } from "./invoiceLogic";
import { useInvoiceSave } from "./useInvoiceSave";

type MainLists = Pick<ReferenceLists, "accounts" | "warehouses" | "products">;
type NewProductLists = Pick<ReferenceLists, "categories" | "units">;
const EMPTY_MAIN: MainLists = { accounts: [], warehouses: [], products: [] };
const EMPTY_NEW_PRODUCT: NewProductLists = { categories: [], units: [] };
const NO_PAGE: PageAnswer<InvoiceRow, InvoiceSummary> = { total: 0, rows: [], summary: { saleCount: 0, saleTotal: 0, purchaseCount: 0, purchaseTotal: 0, count: 0 } };

// The shop as the core holds it: what the documents name as the seller.
const loadSeller = async (): Promise<SellerIdentity | null> => (isDesktopShell() ? commands.getSellerIdentity() : null);


// The form's lists, read once with the page and again after a saved invoice
// (which may have made products and moved balances). Categories and units
// only fill the new-product fields: read on their own, so that the form
// still works when they cannot be read (which the page tells).
async function loadMainLists(): Promise<MainLists> {
  if (!isDesktopShell()) return EMPTY_MAIN;
  const [accounts, warehouses, products] = await Promise.all([commands.erpListAccounts(null), commands.erpListWarehouses(), commands.erpListProducts()]);
  return { accounts, warehouses, products };
}
async function loadNewProductLists(): Promise<NewProductLists> {
  if (!isDesktopShell()) return EMPTY_NEW_PRODUCT;
  const [categories, units] = await Promise.all([commands.erpListCategories(), commands.erpListUnits()]);
  return { categories, units };
}

// An open invoice's lines and entry with the invoice they belong to, so that
// another invoice's are never shown under this one's number.
interface Lines {
  invoiceId: string | null;
  lines: InvoiceItemRow[];
}
interface Entry {
  invoiceId: string | null;
  entry: JournalEntry | null;
}
const NO_LINES: Lines = { invoiceId: null, lines: [] };
const NO_ENTRY: Entry = { invoiceId: null, entry: null };

// Whether the core holds an invoice of the form's number, type and account:
// how a save whose answer was lost is found again.
async function savedInCore(form: InvoiceFormState): Promise<boolean> {
  const number = form.invoiceNo.trim();
  return (await commands.erpListInvoices()).some((i) => i.invoice_no === number && i.invoice_type === form.type && i.account_id === form.accountId);
}

export function useInvoices() {
  const toast = useToast();
  const [filter, setFilter] = useState<TypeFilter>("ALL");
  const [search, setSearch] = useState("");
  // The list is read from the core a page at a time, for the type and the
  // search; a change reads again only the pages in view.
  const fetchPage = useCallback(
    async (offset: number, limit: number): Promise<PageAnswer<InvoiceRow, InvoiceSummary>> => {
      if (!isDesktopShell()) return NO_PAGE;
      const typed = search.trim();
      const page = await commands.erpListInvoicesPage({ limit, offset, ...(filter === "ALL" ? {} : { invoiceType: filter }), ...(typed === "" ? {} : { search: typed }) });
      return { total: page.total, rows: page.rows, summary: pageSummary(page) };
    },
    [filter, search],
  );
  const invoiceList = usePagedRows(fetchPage);
  const refList = useLoaded(loadMainLists, EMPTY_MAIN);
  const newProductList = useLoaded(loadNewProductLists, EMPTY_NEW_PRODUCT);
  const refs: ReferenceLists = useMemo(() => ({ ...refList.data, ...newProductList.data }), [refList.data, newProductList.data]);
  const loadInvoices = invoiceList.reload;
  const loadRefs = refList.reload;
  const [opened, setOpened] = useState<{ invoice: InvoiceRow; view: InvoiceView } | null>(null);
  const [approving, setApproving] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [form, setForm] = useState<InvoiceFormState | null>(null);
  const [formShown, setFormShown] = useState(false);

  // The invoice whose lines and entry are read (the open one, or the last).
  const [detailFor, setDetailFor] = useState<string | null>(null);
  const loadLines = useCallback(
    async (): Promise<Lines> =>
      detailFor !== null && isDesktopShell() ? { invoiceId: detailFor, lines: await commands.erpGetInvoiceDetails(detailFor) } : NO_LINES,
    [detailFor],
  );
  const loadEntry = useCallback(
    async (): Promise<Entry> =>
      detailFor !== null && isDesktopShell() ? { invoiceId: detailFor, entry: await commands.erpGetInvoiceJournalEntry(detailFor) } : NO_ENTRY,
    [detailFor],
  );
  const lines = useLoaded(loadLines, NO_LINES);
  const entry = useLoaded(loadEntry, NO_ENTRY);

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

  const summary = invoiceList.summary ?? NO_PAGE.summary;
  const seller = useLoaded(loadSeller, null);

  // Each opening reads the invoice's lines and entry afresh.
  const openInvoice = (invoice: InvoiceRow) => {
    setOpened({ invoice, view: "GIB" });
    void seller.reload();
    if (detailFor === invoice.id) {
      void lines.reload();
      void entry.reload();
    } else setDetailFor(invoice.id);
  };
  const closeInvoice = () => setOpened(null);
  const setView = (view: InvoiceView) => setOpened((o) => (o ? { ...o, view } : o));

  // A failure counts once its load has ended; a load under way shows as loading.
  const linesFailed = !lines.loading && lines.error !== null;
  const entryFailed = !entry.loading && entry.error !== null;
  const open: OpenInvoice | null = opened && {
    invoice: opened.invoice,
    view: opened.view,
    lines: lines.data.invoiceId === opened.invoice.id ? lines.data.lines : [],
    linesLoading: isDesktopShell() && !linesFailed && (lines.loading || lines.data.invoiceId !== opened.invoice.id),
    linesError: linesFailed ? lines.error : null,
    entry: entry.data.invoiceId === opened.invoice.id ? entry.data.entry : null,
    entryLoading: isDesktopShell() && !entryFailed && (entry.loading || entry.data.invoiceId !== opened.invoice.id),
    entryError: entryFailed ? entry.error : null,
    retry: () => {
      void lines.reload();
      void entry.reload();
    },
  };

  // Issues the open invoice towards the e-Archive through the core; the
  // answer's number, UUID and status become the open invoice's.
  const issue = async (invoiceId: string) => {
    const result = await commands.erpIssueGibInvoice(invoiceId);
    setOpened((o) =>
      o && o.invoice.id === invoiceId
        ? { ...o, invoice: { ...o.invoice, invoice_no: result.invoice_no, gib_status: result.gib_status, gib_uuid: result.gib_uuid } }
        : o,
    );
    if (result.journal_entry) {
      const posted = result.journal_entry;
      entry.update((e) => (e.invoiceId === invoiceId ? { ...e, entry: posted } : e));
    }
    return result;
  };

  const approve = async () => {
    if (!opened || !isDesktopShell()) return;
    setApproving(true);
    try {
      const result = await issue(opened.invoice.id);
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
    if (!opened || !isDesktopShell()) return;
    setDownloading(true);
    try {
      const result = await issue(opened.invoice.id);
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
      // The core names each sale it could not invoice; the ones it did
      // invoice stand, so the list is read again.
      toast.error("Geçmiş Satış Senkronizasyon Hatası", errorText(e));
      void loadInvoices();
    } finally {
      setSyncing(false);
    }
  };

  const startForm = (type: InvoiceType) => {
    setForm((prev) => openForm(prev, type, refs));
    setFormShown(true);
  };
  const cancelForm = () => setFormShown(false);

  const { saving, progress: saveProgress, save } = useInvoiceSave({
    onSaved: async () => {
      setFormShown(false);
      await loadInvoices();
      await loadRefs();
    },
    reread: async () => {
      await Promise.all([loadInvoices(), loadRefs()]);
    },
    isSaved: savedInCore,
  });

  return {
    invoiceList,
    refList,
    newProductList,
    refs,
    filter,
    setFilter,
    search,
    setSearch,
    summary,
    seller: seller.data,
    open,
    openInvoice,
    closeInvoice,
    setView,
    approving,
    approve,
    downloading,
    downloadXml,
    syncing,
    syncPastSales,
    form: formShown ? form : null,
    setForm,
    startForm,
    cancelForm,
    saving,
    saveProgress,
    saveForm: () => {
      if (form) void save(form, setForm);
    },
    reloadAll: () => {
      void loadInvoices();
      void loadRefs();
      void newProductList.reload();
    },
  };
}

export type InvoicesData = ReturnType<typeof useInvoices>;
