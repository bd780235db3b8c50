// The reports page's arithmetic over the core's month figures, and the forms
// its numbers are written in.
import type { DashboardMetrics } from "../../bridge/types";
import type { StoreSettings } from "../../services/storeSettings";

// What the page shows before the first answer and outside the desktop program.
export const ZERO_METRICS: Readonly<DashboardMetrics> = Object.freeze({
  total_products: 0,
  total_stock_quantity: 0,
  critical_stock_count: 0,
  total_stock_cost_kurus: 0,
  total_customer_receivables_kurus: 0,
  total_supplier_payables_kurus: 0,
  total_cash_bank_kurus: 0,
  monthly_sales_kurus: 0,
  monthly_purchases_kurus: 0,
  monthly_expenses_kurus: 0,
  monthly_sales_vat_kurus: 0,
  monthly_purchases_vat_kurus: 0,
});

export interface DerivedFigures {
  grossProfit: number;
  netProfit: number;
  grossMargin: number;
  netMargin: number;
  purchasesRatio: number;
  expensesRatio: number;
  outputVat: number;
  inputVat: number;
  vatPayable: number;
  netPosition: number;
}

// A share of the month's sales in percent, rounded to a tenth (half away from
// zero, from the exact quotient of the kuruş amounts); 0 without sales.
function shareOfSales(part: number, sales: number): number {
  if (!(sales > 0)) return 0;
  const tenths = (part * 1000) / sales;
  return (Math.sign(tenths) * Math.round(Math.abs(tenths))) / 10;
}

export function deriveFigures(m: DashboardMetrics): DerivedFigures {
  const sales = m.monthly_sales_kurus;
  const grossProfit = sales - m.monthly_purchases_kurus;
  const netProfit = grossProfit - m.monthly_expenses_kurus;
  return {
    grossProfit,
    netProfit,
    grossMargin: shareOfSales(grossProfit, sales),
    netMargin: shareOfSales(netProfit, sales),
    purchasesRatio: shareOfSales(m.monthly_purchases_kurus, sales),
    expensesRatio: shareOfSales(m.monthly_expenses_kurus, sales),
    outputVat: m.monthly_sales_vat_kurus,
    inputVat: m.monthly_purchases_vat_kurus,
    vatPayable: Math.max(0, m.monthly_sales_vat_kurus - m.monthly_purchases_vat_kurus),
    netPosition: m.total_customer_receivables_kurus - m.total_supplier_payables_kurus,
  };
}

export { minusMoney, positionMoney } from "../../lib/money";
export { percentDigits, percentText } from "../../lib/rates";

// A stock quantity as a plain number (it may carry decimals).
export const plainNumber = (value: number) => (Number.isFinite(value) ? String(value) : "0");

// The report's issuer block; a missing field reads as its stand-in.
export interface ReportIssuer {
  name: string;
  address: string;
  tax: string;
  contact: string | null;
}

type IssuerFields = Pick<StoreSettings, "storeName" | "address" | "taxOffice" | "taxNumber" | "phone" | "email">;

export function reportIssuer(store: IssuerFields): ReportIssuer {
  const orElse = (text: string, fallback: string) => (text.trim() === "" ? fallback : text.trim());
  const parts = [store.phone.trim() && `Tel: ${store.phone.trim()}`, store.email.trim() && `| E-Posta: ${store.email.trim()}`].filter(Boolean);
  return {
    name: orElse(store.storeName, "PELVARO PERAKENDE VE TİCARET A.Ş."),
    address: orElse(store.address, "Türkiye"),
    tax: `${orElse(store.taxOffice, "Vergi Dairesi")} - VKN: ${orElse(store.taxNumber, "1111111111")}`,
    contact: parts.length > 0 ? parts.join(" ") : null,
  };
}
