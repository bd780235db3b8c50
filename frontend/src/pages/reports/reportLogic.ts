// The reports page's arithmetic over the core's month figures, and the forms
// its numbers are written in.
import type { DashboardMetrics, MonthFinancials, SellerIdentity } from "../../bridge/types";
import { decimalText } from "../../lib/numbers";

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

export const ZERO_FINANCIALS: Readonly<MonthFinancials> = Object.freeze({
  net_sales_kurus: 0,
  cost_of_goods_sold_kurus: 0,
  gross_profit_kurus: 0,
  expenses_kurus: 0,
  net_profit_kurus: 0,
});

export interface DerivedFigures {
  grossProfit: number;
  netProfit: number;
  grossMargin: number;
  netMargin: number;
  costRatio: number;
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

// The profit and its shares come from the core's income statement (net sales
// VAT excluded, the cost of the goods sold), never from sums of other figures.
export function deriveFigures(m: DashboardMetrics, fin: MonthFinancials): DerivedFigures {
  const sales = fin.net_sales_kurus;
  return {
    grossProfit: fin.gross_profit_kurus,
    netProfit: fin.net_profit_kurus,
    grossMargin: shareOfSales(fin.gross_profit_kurus, sales),
    netMargin: shareOfSales(fin.net_profit_kurus, sales),
    costRatio: shareOfSales(fin.cost_of_goods_sold_kurus, sales),
    expensesRatio: shareOfSales(fin.expenses_kurus, sales),
    outputVat: m.monthly_sales_vat_kurus,
    inputVat: m.monthly_purchases_vat_kurus,
    vatPayable: Math.max(0, m.monthly_sales_vat_kurus - m.monthly_purchases_vat_kurus),
    netPosition: m.total_customer_receivables_kurus - m.total_supplier_payables_kurus,
  };
}

export { minusMoney, positionMoney } from "../../lib/money";
export { percentDigits, percentText } from "../../lib/rates";

// A stock quantity as a plain number (it may carry decimals).
export const plainNumber = (value: number) => decimalText(value, 3);

// The report's issuer: the shop as the core holds it, only what is saved;
// none while no identity is saved.
export interface ReportIssuer {
  name: string;
  lines: string[];
}

export function reportIssuer(identity: SellerIdentity | null): ReportIssuer | null {
  if (!identity || identity.legal_name.trim() === "") return null;
  const known = (t: string) => t.trim() !== "";
  const place = [identity.district, identity.city].filter(known).join(" / ");
  const lines = [
    [identity.address, place].filter(known).join(", "),
    [known(identity.tax_office) ? `${identity.tax_office.trim()} Vergi Dairesi` : "", known(identity.tax_number) ? `${identity.tax_number.trim().length === 11 ? "TCKN" : "VKN"}: ${identity.tax_number.trim()}` : ""].filter(known).join(" - "),
    [known(identity.phone) ? `Tel: ${identity.phone.trim()}` : "", known(identity.email) ? `E-Posta: ${identity.email.trim()}` : ""].filter(known).join(" | "),
  ].filter(known);
  return { name: identity.legal_name.trim(), lines };
}
