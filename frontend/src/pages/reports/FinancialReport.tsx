// The print preview of the month's financial report; its printable region is
// what the A4 print shows.
import { Printer } from "lucide-react";
import type { ReactNode } from "react";
import type { DashboardMetrics, MonthFinancials, SellerIdentity } from "../../bridge/types";
import { Modal } from "../../components/modal/Modal";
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
          <table className="w-full text-left text-xs" data-testid="report-income-table">
            <thead>
              <tr className="border-b border-zinc-200">
                <th className="p-1.5">Mali Kalem / Açıklama</th>
                <th className="p-1.5">Muhasebe Kodu</th>
                <th className="p-1.5 text-right">Tutar (TL)</th>
                <th className="p-1.5 text-right">Oran %</th>
              </tr>
            </thead>
            <tbody>
              <IncomeRow item="Toplam Satış Hasılatı (Net Satışlar)" code="600 - Yurtiçi Satışlar" amount={formatKurus(fin.net_sales_kurus)} ratio="%100.0" />
              <IncomeRow
                item="Satılan Malın Maliyeti"
                code="621 - Satılan Ticari Mallar Maliyeti"
                amount={minusMoney(fin.cost_of_goods_sold_kurus)}
                ratio={percentText(f.costRatio)}
              />
              <IncomeRow item="Brüt Satış Kârı / (Zararı)" code="Brüt Faaliyet Hasılatı" amount={formatSignedKurus(f.grossProfit)} ratio={percentText(f.grossMargin)} strong />
              <IncomeRow
                item="Genel Faaliyet Giderleri (Kasa / Masraf Çıkışları)"
                code="770 - Genel Yönetim"
                amount={minusMoney(fin.expenses_kurus)}
                ratio={percentText(f.expensesRatio)}
              />
              <IncomeRow item="Dönem Net Faaliyet Kârı / (Zararı)" code="Net Bilanço Sonucu" amount={formatSignedKurus(f.netProfit)} ratio={percentText(f.netMargin)} strong />
            </tbody>
          </table>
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
          <table className="w-full text-left text-xs" data-testid="report-vat-table">
            <thead>
              <tr className="border-b border-zinc-200">
                <th className="p-1.5">KDV Beyan Kalemi</th>
                <th className="p-1.5">Hesap Kodu</th>
                <th className="p-1.5 text-right">Tutar (TL)</th>
              </tr>
            </thead>
            <tbody>
              <VatRow item="Hesaplanan KDV (Satışlarımız Üzerinden Tahakkuk Eden)" code="391 - Hesaplanan KDV" amount={f.outputVat} />
              <VatRow item="İndirilecek KDV (Mal Alış ve Genel Faaliyet Masraflarımız)" code="191 - İndirilecek KDV" amount={f.inputVat} />
              <VatRow item="Tahmini Ödenecek / (Sonraki Döneme Devreden) KDV" code="360 / 190" amount={f.vatPayable} strong />
            </tbody>
          </table>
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

function IncomeRow({ item, code, amount, ratio, strong = false }: { item: string; code: string; amount: string; ratio: string; strong?: boolean }) {
  return (
    <tr className={`border-b border-zinc-100 ${strong ? "font-bold" : ""}`}>
      <td className="p-1.5">{item}</td>
      <td className="p-1.5">{code}</td>
      <td className="whitespace-nowrap p-1.5 text-right">{amount}</td>
      <td className="whitespace-nowrap p-1.5 text-right">{ratio}</td>
    </tr>
  );
}

function VatRow({ item, code, amount, strong = false }: { item: string; code: string; amount: number; strong?: boolean }) {
  return (
    <tr className={`border-b border-zinc-100 ${strong ? "font-bold" : ""}`}>
      <td className="p-1.5">{item}</td>
      <td className="p-1.5">{code}</td>
      <td className="whitespace-nowrap p-1.5 text-right">{formatKurus(amount)}</td>
    </tr>
  );
}

function Line({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex justify-between gap-4">
      <span>{label}</span>
      <span className="whitespace-nowrap font-semibold">{value}</span>
    </div>
  );
}
