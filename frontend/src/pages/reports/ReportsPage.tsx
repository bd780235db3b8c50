// The month's financial picture from the core's figures: profit and margins,
// stock value, current-account balance, cash and the VAT estimate, with the
// A4 report.
import { AlertTriangle, CalendarDays, Printer, RefreshCw } from "lucide-react";
import { type ReactNode, useMemo, useState } from "react";
import * as commands from "../../bridge/commands";
import { isDesktopShell } from "../../bridge/shell";
import type { DashboardMetrics, MonthFinancials, SellerIdentity } from "../../bridge/types";
import { LoadError, useLoaded } from "../../components/loaded";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { SummaryCard } from "../../components/SummaryCard";
import { monthLabel, monthPeriodText } from "../../lib/dates";
import { formatKurus, formatSignedKurus } from "../../lib/money";
import { printUnderTitle } from "../../lib/print";
import { FinancialReport } from "./FinancialReport";
import { deriveFigures, percentText, plainNumber, positionMoney, ZERO_FINANCIALS, ZERO_METRICS } from "./reportLogic";

// The month as the core sees it: its figures, its income statement and the
// shop that issues the report.
interface MonthReport {
  metrics: DashboardMetrics;
  financials: MonthFinancials;
  issuer: SellerIdentity | null;
}
const NO_REPORT: MonthReport = { metrics: ZERO_METRICS, financials: ZERO_FINANCIALS, issuer: null };

const loadReport = async (): Promise<MonthReport> => {
  if (!isDesktopShell()) return NO_REPORT;
  const [metrics, financials, issuer] = await Promise.all([commands.erpGetDashboardMetrics(), commands.erpGetMonthFinancials(), commands.getSellerIdentity()]);
  return { metrics, financials, issuer };
};

export default function ReportsPage() {
  // A failed call keeps the last figures shown, under the error.
  const report = useLoaded(loadReport, NO_REPORT);
  const { metrics, financials } = report.data;
  const loading = report.loading;
  const load = report.reload;
  const [previewOpen, setPreviewOpen] = useState(false);

  const f = useMemo(() => deriveFigures(metrics, financials), [metrics, financials]);
  const now = new Date();
  const month = monthLabel(now);

  return (
    <section className="mx-auto max-w-7xl" data-testid="reports-page">
      {/* While the preview is open, printing shows the report alone. */}
      <div className={`space-y-6 ${previewOpen ? "no-print" : ""}`}>
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <div className="flex flex-wrap items-center gap-2">
              <h1 className="text-2xl font-semibold text-zinc-900">Finansal Raporlar &amp; Analiz</h1>
              <span className="rounded-full bg-emerald-50 px-2.5 py-0.5 text-xs font-semibold text-emerald-700">Mali Tablolar &amp; Analiz</span>
            </div>
            <p className="mt-1 text-sm text-zinc-500">Net kârlılık, gelir-gider tablosu, KDV özet dökümü ve canlı stok değerlemesi</p>
          </div>
          <div className="flex flex-wrap gap-2">
            <button type="button" title="Yenile" aria-label="Yenile" className={secondaryButton} onClick={() => void load()}>
              <RefreshCw size={16} className={loading ? "animate-spin" : ""} />
            </button>
            <button type="button" className={`${secondaryButton} flex items-center gap-1.5`} data-testid="report-period">
              <CalendarDays size={16} /> Dönem ({month})
            </button>
            <button type="button" data-tour="reports-print" className={`${actionButton} flex items-center gap-1.5`} onClick={() => setPreviewOpen(true)}>
              <Printer size={16} /> Mali Raporu Yazdır / PDF
            </button>
          </div>
        </div>

        <LoadError what="Finansal göstergeler" error={report.error} onRetry={() => void load()} />

        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-4">
          <SummaryCard title="Toplam Satış Hasılatı (Net)" value={formatKurus(financials.net_sales_kurus)} badge="Hasılat" note="Faturalı + Kasa satışları, KDV hariç" testId="card-sales" />
          <SummaryCard
            title="Satılan Malın Maliyeti"
            value={formatKurus(financials.cost_of_goods_sold_kurus)}
            badge="Alış Maliyeti"
            note={`Brüt Kâr Marjı: ${percentText(f.grossMargin)}`}
            testId="card-purchases"
          />
          <SummaryCard title="Genel Faaliyet Giderleri" value={formatKurus(financials.expenses_kurus)} badge="Masraflar" note="Kira, personel, enerji vb." testId="card-expenses" />
          <SummaryCard
            title="Net Faaliyet Kârı"
            value={formatSignedKurus(f.netProfit)}
            badge={`Net ${percentText(f.netMargin)}`}
            note="Tüm maliyetler sonrası net kâr"
            testId="card-net"
          />
        </div>

        <div className="grid gap-4 lg:grid-cols-3">
          <Panel title="Stok & Envanter Değeri" testId="panel-stock">
            <div className="text-2xl font-bold text-zinc-900" data-testid="panel-stock-value">
              {formatKurus(metrics.total_stock_cost_kurus)}
            </div>
            <div className="mt-2 flex justify-between text-xs text-zinc-500">
              <span>Toplam {metrics.total_products} Kayıtlı Ürün</span>
              <span>Miktar: {plainNumber(metrics.total_stock_quantity)}</span>
            </div>
            {metrics.critical_stock_count > 0 && (
              <div className="mt-3 flex items-center gap-1.5 rounded-lg bg-amber-50 px-2.5 py-1.5 text-xs font-semibold text-amber-800" data-testid="critical-stock">
                <AlertTriangle size={14} /> {metrics.critical_stock_count} ürün kritik stok seviyesinin altında!
              </div>
            )}
          </Panel>
          <Panel title="Cari Risk & Bakiye Dengesi" testId="panel-accounts">
            <Figure label="Müşteri Alacağı:" value={formatKurus(metrics.total_customer_receivables_kurus)} />
            <Figure label="Tedarikçi Borcu:" value={formatKurus(metrics.total_supplier_payables_kurus)} />
            <div className="mt-1 border-t border-zinc-100 pt-1">
              <Figure label="Net Fark:" value={positionMoney(f.netPosition)} strong />
            </div>
          </Panel>
          <Panel title="Kasa & Nakit Varlıkları" testId="panel-cash">
            <div className="text-2xl font-bold text-zinc-900" data-testid="panel-cash-value">
              {formatKurus(metrics.total_cash_bank_kurus)}
            </div>
            <div className="mt-2 text-xs text-zinc-500">İşletmenin anında kullanılabilir hazır kasa nakit mevcudu</div>
          </Panel>
        </div>

        <div className="rounded-2xl border border-zinc-200 bg-white p-5" data-testid="panel-vat">
          <div className="flex flex-wrap items-baseline justify-between gap-2">
            <h2 className="text-base font-semibold text-zinc-900">Aylık KDV Durumu ve Beyanname Özeti</h2>
            <span className="text-xs text-zinc-500">Dönem: {monthPeriodText(now)}</span>
          </div>
          <div className="mt-4 grid gap-4 md:grid-cols-3">
            <VatFigure label="Hesaplanan KDV (Satışlarımız)" value={f.outputVat} />
            <VatFigure label="İndirilecek KDV (Alış & Masraf)" value={f.inputVat} />
            <VatFigure label="Tahmini Ödenecek / Devreden KDV" value={f.vatPayable} strong />
          </div>
        </div>
      </div>

      {previewOpen && (
        <FinancialReport
          metrics={metrics}
          financials={financials}
          figures={f}
          issuer={report.data.issuer}
          now={now}
          onPrint={() => printUnderTitle(`Finansal Rapor - ${month}`)}
          onClose={() => setPreviewOpen(false)}
        />
      )}
    </section>
  );
}

function Panel({ title, testId, children }: { title: string; testId: string; children: ReactNode }) {
  return (
    <div className="rounded-2xl border border-zinc-200 bg-white p-5" data-testid={testId}>
      <h2 className="mb-3 text-sm font-semibold text-zinc-600">{title}</h2>
      {children}
    </div>
  );
}

function Figure({ label, value, strong = false }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className={`flex justify-between py-0.5 text-sm ${strong ? "font-bold text-zinc-900" : "text-zinc-700"}`}>
      <span>{label}</span>
      <span data-testid="figure-value">{value}</span>
    </div>
  );
}

function VatFigure({ label, value, strong = false }: { label: string; value: number; strong?: boolean }) {
  return (
    <div className={`rounded-xl p-3 ${strong ? "bg-zinc-900 text-white" : "bg-zinc-50 text-zinc-900"}`}>
      <div className={`text-xs ${strong ? "text-zinc-300" : "text-zinc-500"}`}>{label}</div>
      <div className="mt-1 text-lg font-bold" data-testid="vat-value">
        {formatKurus(value)}
      </div>
    </div>
  );
}
