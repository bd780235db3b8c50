// The print preview of the month's financial report; its printable region is
// what the A4 print shows.
import { Printer } from "lucide-react";
import type { ReactNode } from "react";
import type { DashboardMetrics, MonthFinancials, SellerIdentity } from "../../bridge/types";
import { Modal } from "../../components/modal/Modal";
import { type Column, DataTable } from "../../components/table/DataTable";
import { hoursMinutes, monthLabel, monthPeriodText, turkishDate } from "../../lib/dates";
import { formatKurus, formatSignedKurus } from "../../lib/money";
import { type DerivedFigures, minusMoney, percentText, plainNumber, positionMoney, reportIssuer } from "./reportLogic";

export function FinancialReport({
  metrics: m,
  financials: fin,
  figures: f,
  issuer: identity,
  now,
  onPrint,
  onClose,
}: {
  metrics: DashboardMetrics;
  financials: MonthFinancials;
  figures: DerivedFigures;
  // The shop as the core holds it; no issuer block while none is saved.
  issuer: SellerIdentity | null;
  now: Date;
  onPrint: () => void;
  onClose: () => void;
}) {
  const period = monthPeriodText(now);
  const issuer = reportIssuer(identity);
  return (
    <Modal
      title="Resmi Finansal Durum & Mali Tablo Raporu"
      subtitle={`Dönem: ${period} (${monthLabel(now)}) • A4 Yazdırma Önizleme`}
      onClose={onClose}
      wide
      print
      testId="report-dialog"
      actions={
        <button
          type="button"
          title="A4 Resmi Mali Raporu Yazdır"
          onClick={onPrint}
          className="flex items-center gap-1.5 rounded-lg bg-zinc-900 px-3 py-1.5 text-sm font-semibold text-white"
        >
          <Printer size={16} /> Yazdır / PDF Kaydet
        </button>
      }
    >
      <div id="printable-financial-report" className="space-y-6 text-sm text-zinc-800 print:space-y-5 print:text-xs">
        <div className="flex justify-between gap-6 border-b border-zinc-200 pb-4">
          {issuer ? (
            <div data-testid="report-issuer">
              <div className="text-base font-bold">{issuer.name}</div>
              {issuer.lines.map((l) => (
                <div key={l}>{l}</div>
              ))}
            </div>
          ) : (
            <div />
          )}
          <div className="text-right">
            <div className="whitespace-nowrap text-lg font-bold">FİNANSAL PERFORMANS RAPORU</div>
            <div>Rapor Tarihi: {turkishDate(now)}</div>
            <div>Rapor Saati: {hoursMinutes(now)}</div>
            <div>Dönem: {period}</div>
            <div>Para Birimi: TRY (₺)</div>
          </div>
        </div>

        <section>
          <Heading note="Tek Düzen Hesap Planı Esaslı">1. Özet Gelir - Gider &amp; Faaliyet Kârlılık Tablosu</Heading>
          <DataTable<ReportLine>
            dense
            columns={INCOME_COLUMNS}
            rowKey={(r) => r.item}
            rowClassName={(r) => (r.strong ? "font-bold" : "")}
            testId="report-income-table"
            empty=""
            rows={[
              { item: "Toplam Satış Hasılatı (Net Satışlar)", code: "600 - Yurtiçi Satışlar", amount: formatKurus(fin.net_sales_kurus), ratio: percentText(100) },
              { item: "Satılan Malın Maliyeti", code: "621 - Satılan Ticari Mallar Maliyeti", amount: minusMoney(fin.cost_of_goods_sold_kurus), ratio: percentText(f.costRatio) },
              { item: "Brüt Satış Kârı / (Zararı)", code: "Brüt Faaliyet Hasılatı", amount: formatSignedKurus(f.grossProfit), ratio: percentText(f.grossMargin), strong: true },
              { item: "Genel Faaliyet Giderleri (Kasa / Masraf Çıkışları)", code: "770 - Genel Yönetim", amount: minusMoney(fin.expenses_kurus), ratio: percentText(f.expensesRatio) },
              { item: "Dönem Net Faaliyet Kârı / (Zararı)", code: "Net Bilanço Sonucu", amount: formatSignedKurus(f.netProfit), ratio: percentText(f.netMargin), strong: true },
            ]}
          />
        </section>

        <section>
          <Heading>2. Bilanço Varlıkları &amp; Cari Risk Dengesi</Heading>
          <div className="grid grid-cols-2 gap-6" data-testid="report-balance">
            <div className="space-y-1">
              <div className="font-semibold">Aktif Varlıklar (Mevcutlar &amp; Alacaklar)</div>
              <Line label={`Stok Değeri (${m.total_products} Kalem, ${plainNumber(m.total_stock_quantity)} Adet):`} value={formatKurus(m.total_stock_cost_kurus)} />
              <Line label="Hazır Kasa & POS Nakit Mevcudu:" value={formatKurus(m.total_cash_bank_kurus)} />
              <Line label="Müşteri Cari Alacakları (120):" value={formatKurus(m.total_customer_receivables_kurus)} />
            </div>
            <div className="space-y-1">
              <div className="font-semibold">Cari Borçlar &amp; Net Denge</div>
              <Line label="Tedarikçi Cari Borçları (320):" value={formatKurus(m.total_supplier_payables_kurus)} />
              <Line label="Net Cari Fark (Alacak - Borç):" value={positionMoney(f.netPosition)} />
              <Line
                label="Kritik Stok Durumu:"
                value={m.critical_stock_count > 0 ? `${m.critical_stock_count} Ürün Kritik` : "Stok Seviyesi Normal"}
              />
            </div>
          </div>
        </section>

        <section>
          <Heading>3. KDV Durumu ve Beyanname Özeti (Tahmini)</Heading>
          <DataTable<ReportLine>
            dense
            columns={VAT_COLUMNS}
            rowKey={(r) => r.item}
            rowClassName={(r) => (r.strong ? "font-bold" : "")}
            testId="report-vat-table"
            empty=""
            rows={[
              { item: "Hesaplanan KDV (Satışlarımız Üzerinden Tahakkuk Eden)", code: "391 - Hesaplanan KDV", amount: formatKurus(f.outputVat) },
              { item: "İndirilecek KDV (Mal Alış ve Genel Faaliyet Masraflarımız)", code: "191 - İndirilecek KDV", amount: formatKurus(f.inputVat) },
              { item: "Tahmini Ödenecek / (Sonraki Döneme Devreden) KDV", code: "360 / 190", amount: formatKurus(f.vatPayable), strong: true },
            ]}
          />
        </section>

        <div className="flex items-end justify-between gap-6 border-t border-zinc-200 pt-4 text-xs text-zinc-600">
          <div className="space-y-1">
            <div className="font-semibold text-zinc-800">Yasal Bilgilendirme &amp; Beyan:</div>
            <div>
              • İşbu mali performans raporu Pelvaro ERP sisteminden alınan canlı veriler ile resmi muhasebe kayıt ilkelerine uygun olarak tanzim
              edilmiştir.
            </div>
            <div>• 6102 Sayılı TTK ve 213 Sayılı Vergi Usul Kanunu ticari defter nizamı esas alınmıştır.</div>
          </div>
          <div className="h-24 w-56 shrink-0 rounded border border-zinc-300 p-2 text-center">
            <div className="font-semibold text-zinc-800">Firma Kaşesi ve Yetkili İmza</div>
            <div className="mt-8 text-zinc-500">Sistem Doğrulamalıdır</div>
          </div>
        </div>
      </div>
    </Modal>
  );
}

function Heading({ children, note }: { children: ReactNode; note?: string }) {
  return (
    <div className="mb-2 flex items-baseline justify-between gap-4">
      <div className="font-bold">{children}</div>
      {note && <div className="text-xs text-zinc-500">{note}</div>}
    </div>
  );
}

// One line of the report's tables: the item, its account code, the amount
// and (in the income statement) its ratio to the sales.
interface ReportLine {
  item: string;
  code: string;
  amount: string;
  ratio?: string;
  strong?: boolean;
}

const VAT_COLUMNS: Column<ReportLine>[] = [
  { key: "item", header: "KDV Beyan Kalemi", cell: (r) => r.item },
  { key: "code", header: "Hesap Kodu", cell: (r) => r.code },
  { key: "amount", header: "Tutar (TL)", numeric: true, cell: (r) => r.amount },
];
const INCOME_COLUMNS: Column<ReportLine>[] = [
  { key: "item", header: "Mali Kalem / Açıklama", cell: (r) => r.item },
  { key: "code", header: "Muhasebe Kodu", cell: (r) => r.code },
  { key: "amount", header: "Tutar (TL)", numeric: true, cell: (r) => r.amount },
  { key: "ratio", header: "Oran %", numeric: true, cell: (r) => r.ratio },
];

function Line({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex justify-between gap-4">
      <span>{label}</span>
      <span className="whitespace-nowrap font-semibold">{value}</span>
    </div>
  );
}
