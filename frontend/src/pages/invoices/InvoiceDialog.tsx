// One invoice: its printable A4 document, or its double-entry journal entry.
import { Download, FileText, Printer, Zap } from "lucide-react";
import type { AccountRow, InvoiceItemRow, InvoiceRow, JournalEntry, SellerIdentity } from "../../bridge/types";
import { LoadError } from "../../components/loaded";
import { Modal } from "../../components/modal/Modal";
import { amountInWords } from "../../lib/amountWords";
import { fromUnixSeconds, hoursMinutes, turkishDate } from "../../lib/dates";
import { formatKurus } from "../../lib/money";
import { vatRateText } from "../../lib/rates";
import {
  displayUuid,
  documentParties,
  documentTotals,
  entryNumber,
  isSale,
  journalLines,
  journalTotals,
  lineDiscount,
  type PrintedParty,
  typeTitle,
} from "./invoiceLogic";

export type InvoiceView = "GIB" | "JOURNAL";

export interface OpenInvoice {
  invoice: InvoiceRow;
  lines: InvoiceItemRow[];
  linesLoading: boolean;
  // The core's text when the lines could not be read; the document then
  // shows the invoice's totals as one summary line.
  linesError: string | null;
  entry: JournalEntry | null;
  entryLoading: boolean;
  // The core's text when the journal entry could not be read.
  entryError: string | null;
  // Reads the lines and the entry again.
  retry: () => void;
  view: InvoiceView;
}

const toolButton = "flex items-center gap-1.5 rounded-lg border border-zinc-200 bg-white px-3 py-1.5 text-sm font-medium text-zinc-700 hover:bg-zinc-50 disabled:opacity-60";
const cell = "border border-zinc-200 p-1.5";
const quantityText = (q: number) => q.toLocaleString("tr-TR", { maximumFractionDigits: 3 });
const moneyOrDash = (k: number) => (k > 0 ? formatKurus(k) : "-");
const AWAITING_GIB = "GİB onayı bekleniyor";

export function InvoiceDialog({
  open,
  account,
  accountPending,
  seller,
  approving,
  downloading,
  onView,
  onApprove,
  onDownloadXml,
  onPrint,
  onClose,
}: {
  open: OpenInvoice;
  account: AccountRow | undefined;
  // The accounts are still being read and the invoice's is not among those
  // known: the document waits for it rather than show (or print) its party
  // by name alone.
  accountPending: boolean;
  // The shop as the core holds it (get_seller_identity); null while none is saved.
  seller: SellerIdentity | null;
  approving: boolean;
  downloading: boolean;
  onView: (view: InvoiceView) => void;
  onApprove: () => void;
  onDownloadXml: () => void;
  onPrint: () => void;
  onClose: () => void;
}) {
  const inv = open.invoice;
  const uuid = displayUuid(inv);
  const approved = uuid !== null;
  const docView = open.view === "GIB";
  const toggle = (view: InvoiceView, label: string) => (
    <button
      type="button"
      onClick={() => onView(view)}
      className={`px-3 py-1.5 text-sm font-medium ${open.view === view ? "bg-zinc-900 text-white" : "bg-white text-zinc-700"}`}
    >
      {label}
    </button>
  );
  return (
    <Modal
      title={docView ? "Fatura Belgesi" : "Genel Muhasebe Yevmiye Fişi"}
      subtitle={
        <span data-testid="invoice-dialog-subtitle">
          <FileText size={14} className="mr-1 inline" />
          Fatura No: {inv.invoice_no}
          {uuid !== null ? ` • ETTN: ${uuid}` : isSale(inv) ? ` • ${AWAITING_GIB}` : ""}
        </span>
      }
      onClose={onClose}
      wide
      print
      testId="invoice-dialog"
      actions={
        <>
          {docView && isSale(inv) && !approved && (
            <button type="button" title="GİB e-Arşiv Fatura Kes & Onayla" disabled={approving} onClick={onApprove} className={toolButton}>
              <Zap size={15} /> {approving ? "Kesiliyor..." : "⚡ GİB Onayla"}
            </button>
          )}
          {docView && approved && (
            <button type="button" title="UBL-TR 1.2 XML İndir" disabled={downloading} onClick={onDownloadXml} className={toolButton}>
              <Download size={15} /> XML İndir
            </button>
          )}
          <div className="flex overflow-hidden rounded-lg border border-zinc-200">
            {toggle("GIB", "Fatura")}
            {toggle("JOURNAL", "Yevmiye")}
          </div>
          <button type="button" title="Faturayı Resmi A4 Olarak Yazdır" disabled={accountPending} onClick={onPrint} className={toolButton}>
            <Printer size={15} /> Yazdır
          </button>
        </>
      }
    >
      <div className="no-print mb-3 space-y-2 empty:hidden">
        <LoadError what="Fatura kalemleri" error={open.linesError} onRetry={open.retry} />
        {!docView && <LoadError what="Yevmiye kaydı" error={open.entryError} onRetry={open.retry} />}
      </div>
      <div className={docView ? "" : "hidden print:block"}>
        {accountPending ? (
          <div className="py-10 text-center text-sm text-zinc-500" data-testid="invoice-account-pending">
            Cari bilgileri okunuyor…
          </div>
        ) : (
          <InvoiceDocument open={open} account={account} seller={seller} uuid={uuid} />
        )}
      </div>
      {!docView && <JournalView open={open} />}
    </Modal>
  );
}

function Party({ party, testId, title }: { party: PrintedParty | null; testId: string; title?: string }) {
  return (
    <div data-testid={testId}>
      {title && <div className="font-semibold">{title}</div>}
      {party ? (
        <>
          <div className={title ? "font-bold" : "text-base font-bold"}>{party.name}</div>
          {party.lines.map((l) => (
            <div key={l}>{l}</div>
          ))}
        </>
      ) : (
        <div className="no-print text-amber-700">İşletme bilgileri kayıtlı değil (Ayarlar &gt; İşletme &amp; Fiş Tasarımı).</div>
      )}
    </div>
  );
}

function InvoiceDocument({ open, account, seller, uuid }: { open: OpenInvoice; account: AccountRow | undefined; seller: SellerIdentity | null; uuid: string | null }) {
  const inv = open.invoice;
  const issued = fromUnixSeconds(inv.issue_date);
  const totals = documentTotals(inv, open.linesLoading ? [] : open.lines);
  const parties = documentParties(inv, account, seller);
  return (
    <div id="printable-invoice" className="space-y-5 bg-white text-sm text-zinc-800">
      <div className="flex justify-between gap-6 border-b border-zinc-200 pb-4">
        <Party party={parties.seller} testId="invoice-seller" />
        <div className="text-right">
          <div className="whitespace-nowrap text-xl font-bold" data-testid="invoice-title">
            {typeTitle(inv)}
          </div>
          <div>Fatura No: {inv.invoice_no}</div>
          <div>Tarih: {turkishDate(issued)}</div>
        </div>
      </div>
      <div className="grid grid-cols-2 gap-6">
        <Party party={parties.buyer} testId="invoice-buyer" title="SAYIN (ALICI)" />
        <div data-testid="invoice-document-info">
          <div className="font-semibold">BELGE BİLGİLERİ</div>
          <div>Fatura No: {inv.invoice_no}</div>
          <div>Düzenleme Tarihi: {turkishDate(issued)}</div>
          <div>Düzenleme Saati: {hoursMinutes(issued)}</div>
          {uuid !== null && <div>Senaryo: e-Arşiv Fatura</div>}
          <div>Fatura Tipi: {isSale(inv) ? "SATIŞ" : "ALIŞ"}</div>
          {uuid !== null ? (
            <>
              <div>ETTN: </div>
              <div className="font-mono text-xs" data-testid="invoice-ettn">
                {uuid}
              </div>
            </>
          ) : (
            isSale(inv) && <div data-testid="invoice-gib-state">{AWAITING_GIB}</div>
          )}
        </div>
      </div>
      <table className="w-full border-collapse text-left text-xs" data-testid="invoice-lines">
        <thead>
          <tr className="bg-zinc-50">
            <th className={cell}>Sıra</th>
            <th className={cell}>Mal / Hizmet Açıklaması</th>
            <th className={`${cell} text-right`}>Miktar</th>
            <th className={`${cell} text-right`}>Birim Fiyat (KDV Dahil)</th>
            <th className={`${cell} text-right`}>İskonto</th>
            <th className={`${cell} text-right`}>KDV %</th>
            <th className={`${cell} text-right`}>KDV Tutarı</th>
            <th className={`${cell} text-right`}>Mal/Hizmet Tutarı (KDV Hariç)</th>
          </tr>
        </thead>
        <tbody>
          {open.linesLoading ? (
            <tr>
              <td className={`${cell} text-center`} colSpan={8}>
                Fatura kalemleri yükleniyor...
              </td>
            </tr>
          ) : open.lines.length === 0 ? (
            <tr data-testid="invoice-line">
              <td className={cell}>1</td>
              <td className={cell}>Genel Ticari Mal ve Hizmet Satışı</td>
              <td className={`${cell} text-right`}>1 Adet</td>
              <td className={`${cell} text-right`}>{formatKurus(inv.gross_total)}</td>
              <td className={`${cell} text-right`}>{moneyOrDash(inv.discount_total)}</td>
              <td className={`${cell} text-right`}>-</td>
              <td className={`${cell} text-right`}>{formatKurus(inv.tax_total)}</td>
              <td className={`${cell} text-right`}>{formatKurus(inv.taxable_total)}</td>
            </tr>
          ) : (
            open.lines.map((l, i) => (
              <tr key={l.id} data-testid="invoice-line">
                <td className={cell}>{i + 1}</td>
                <td className={cell}>
                  <div className="font-medium">{l.product_name}</div>
                  <div className="text-zinc-500">Kod: {l.product_code}</div>
                </td>
                <td className={`${cell} text-right`}>{quantityText(l.quantity)} Adet</td>
                <td className={`${cell} text-right`}>{formatKurus(l.unit_price)}</td>
                <td className={`${cell} text-right`}>{moneyOrDash(lineDiscount(l))}</td>
                <td className={`${cell} text-right`}>{vatRateText(l.tax_rate)}</td>
                <td className={`${cell} text-right`}>{formatKurus(l.tax_amount)}</td>
                <td className={`${cell} text-right`}>{formatKurus(l.taxable_amount)}</td>
              </tr>
            ))
          )}
        </tbody>
      </table>
      <div className="flex justify-between gap-6">
        <div className="max-w-md space-y-2 text-xs">
          <div className="font-semibold italic" data-testid="invoice-words">
            {amountInWords(inv.net_total)}
          </div>
          <div className="font-semibold">Yasal Açıklamalar:</div>
          {uuid !== null && (
            <>
              <div>• İşbu fatura 213 Sayılı Vergi Usul Kanunu ve 509 Sıra No'lu Genel Tebliği uyarınca e-Arşiv Fatura olarak elektronik ortamda tanzim edilmiştir.</div>
              <div>• GİB e-Belge Portalı üzerinden ETTN numarası ile belgenin doğruluğu sorgulanabilir.</div>
            </>
          )}
          <div>• İrsaliye yerine geçer. Mal teslimi veya hizmet ifası işbu fatura tarihi itibarıyla tamamlanmıştır.</div>
          <div className="mt-3 w-56 rounded border border-zinc-300 p-3 text-center">
            <div className="font-semibold">Firma Kaşesi ve Yetkili İmza</div>
            {uuid !== null && <div className="mt-4 text-zinc-500">e-İmzalıdır / Islak İmza Gerekmez</div>}
          </div>
        </div>
        <InvoiceTotals totals={totals} />
      </div>
    </div>
  );
}

function InvoiceTotals({ totals }: { totals: ReturnType<typeof documentTotals> }) {
  const row = (label: string, amount: number, testId?: string, bold = false) => (
    <tr key={label} className={bold ? "font-bold" : undefined} data-testid={testId}>
      <td className="whitespace-nowrap py-1 pr-4">{label}</td>
      <td className="whitespace-nowrap py-1 pl-4 text-right">{formatKurus(amount)}</td>
    </tr>
  );
  return (
    <table className="h-fit text-sm" data-testid="invoice-totals">
      <tbody>
        {row("Mal/Hizmet Toplam Tutarı (KDV Dahil):", totals.gross)}
        {row("Toplam İskonto:", totals.discount, "invoice-discount")}
        {row("KDV Matrahı:", totals.base)}
        {totals.vatByRate.length === 0
          ? row("Hesaplanan KDV:", totals.vat, "invoice-vat-line")
          : totals.vatByRate.map((v) => row(`Hesaplanan KDV (${vatRateText(v.rate)}):`, v.amount, "invoice-vat-line"))}
        {row("Vergiler Dahil Toplam Tutar:", totals.payable)}
        {row("ÖDENECEK TOPLAM:", totals.payable, undefined, true)}
      </tbody>
    </table>
  );
}

function JournalView({ open }: { open: OpenInvoice }) {
  const inv = open.invoice;
  const entry = open.entry;
  const rows = journalLines(inv, entry);
  const totals = journalTotals(inv, entry);
  const balanced = entry?.is_balanced === true;
  return (
    <div className="no-print space-y-4 text-sm text-zinc-800" data-testid="journal-view">
      <div className="flex flex-wrap items-center justify-between gap-3 border-b border-zinc-200 pb-3">
        <div>
          <div className="font-semibold">Tek Düzen Hesap Planı (TDHP) Çift Taraflı Yevmiye Maddesi</div>
          <div className="text-zinc-600">
            Madde No: <span data-testid="journal-entry-no">{entryNumber(entry)}</span> | Tarih: {turkishDate(fromUnixSeconds(inv.issue_date))} |
            Evrak: {typeTitle(inv)}
          </div>
        </div>
        <span
          data-testid="journal-badge"
          className={`rounded-full px-3 py-1 text-xs font-semibold ${balanced ? "bg-emerald-50 text-emerald-700" : "bg-amber-50 text-amber-700"}`}
        >
          {balanced ? "Borç - Alacak Dengeli ✓" : entry ? "Borç - Alacak Dengesiz" : "Beklenen Kayıt (Yevmiye fişi bulunamadı)"}
        </span>
      </div>
      <div className="flex items-center justify-between">
        <div className="font-semibold">Yevmiye Maddesi Satır Dökümü (Muhasebe Fişi)</div>
        <div className="text-xs text-zinc-500">Ref: {inv.invoice_no}</div>
      </div>
      <table className="w-full border-collapse text-left text-xs" data-testid="journal-lines">
        <thead>
          <tr className="bg-zinc-50">
            <th className={cell}>Hesap Kodu</th>
            <th className={cell}>Hesap Adı</th>
            <th className={cell}>Açıklama</th>
            <th className={`${cell} text-right`}>Borç (TL)</th>
            <th className={`${cell} text-right`}>Alacak (TL)</th>
          </tr>
        </thead>
        <tbody>
          {open.entryLoading ? (
            <tr>
              <td className={`${cell} text-center`} colSpan={5}>
                Yevmiye kaydı yükleniyor...
              </td>
            </tr>
          ) : (
            rows.map((r) => (
              <tr key={r.key} data-testid="journal-line">
                <td className={`${cell} font-mono`}>{r.account_code}</td>
                <td className={cell}>{r.account_name}</td>
                <td className={cell}>{r.description}</td>
                <td className={`${cell} text-right`}>{moneyOrDash(r.debit)}</td>
                <td className={`${cell} text-right`}>{moneyOrDash(r.credit)}</td>
              </tr>
            ))
          )}
        </tbody>
        <tfoot>
          <tr className="font-bold">
            <td className={cell} colSpan={3}>
              Yevmiye Maddesi Toplamı:
            </td>
            <td className={`${cell} text-right`}>{formatKurus(totals.debit)}</td>
            <td className={`${cell} text-right`}>{formatKurus(totals.credit)}</td>
          </tr>
        </tfoot>
      </table>
      {balanced ? (
        <div className="rounded-lg bg-emerald-50 p-3 text-xs text-emerald-800" data-testid="journal-note">
          <div className="font-semibold">Tek Düzen Hesap Planı Yevmiye Maddesi Denkliği Doğrulandı</div>
          <div>Toplam Borç = Toplam Alacak (Fark: ₺0,00). 213 Sayılı Vergi Usul Kanunu ve 6102 Sayılı TTK resmi defter nizamına uygundur.</div>
        </div>
      ) : (
        <div className="rounded-lg bg-amber-50 p-3 text-xs text-amber-800" data-testid="journal-note">
          {entry
            ? `Borç ve alacak toplamları tutmuyor (Fark: ${formatKurus(Math.abs(entry.total_debit - entry.total_credit))}).`
            : "Bu fatura için kayıtlı yevmiye fişi yok; gösterilen satırlar faturanın beklenen muhasebe kaydıdır."}
        </div>
      )}
    </div>
  );
}
