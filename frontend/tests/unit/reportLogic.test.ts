import { describe, expect, it } from "vitest";
import type { DashboardMetrics, MonthFinancials, SellerIdentity } from "../../src/bridge/types";
import { formatSignedKurus } from "../../src/lib/money";
import { deriveFigures, minusMoney, percentText, plainNumber, positionMoney, reportIssuer, ZERO_FINANCIALS, ZERO_METRICS } from "../../src/pages/reports/reportLogic";

const metrics = (over: Partial<DashboardMetrics>): DashboardMetrics => ({ ...ZERO_METRICS, ...over });

describe("deriveFigures", () => {
  const fin = (net_sales_kurus: number, cost_of_goods_sold_kurus: number, expenses_kurus: number): MonthFinancials => ({
    net_sales_kurus, cost_of_goods_sold_kurus, gross_profit_kurus: net_sales_kurus - cost_of_goods_sold_kurus, expenses_kurus,
    net_profit_kurus: net_sales_kurus - cost_of_goods_sold_kurus - expenses_kurus,
  });
  it.each<[string, Partial<DashboardMetrics>, MonthFinancials, Record<string, number>]>([
    [
      "a profitable month: the core's profit, shares of its net sales",
      { monthly_sales_kurus: 240000, monthly_purchases_kurus: 999999, monthly_sales_vat_kurus: 33333, monthly_purchases_vat_kurus: 20000 },
      fin(200000, 120000, 55000),
      { grossProfit: 80000, netProfit: 25000, grossMargin: 40, netMargin: 12.5, costRatio: 60, expensesRatio: 27.5, vatPayable: 13333 },
    ],
    ["cost above sales", {}, fin(100000, 125000, 0), { grossProfit: -25000, netProfit: -25000, grossMargin: -25, netMargin: -25, costRatio: 125 }],
    ["no sales: every share is 0", { monthly_purchases_kurus: 5000 }, fin(0, 5000, 700), { grossProfit: -5000, netProfit: -5700, grossMargin: 0, netMargin: 0, costRatio: 0, expensesRatio: 0 }],
    ["input VAT above output VAT owes nothing", { monthly_sales_vat_kurus: 100, monthly_purchases_vat_kurus: 900 }, ZERO_FINANCIALS, { outputVat: 100, inputVat: 900, vatPayable: 0 }],
    ["shares round half away from zero", {}, fin(2000, 249, 1), { costRatio: 12.5, grossMargin: 87.6, netMargin: 87.5, expensesRatio: 0.1 }],
    ["a loss rounds to the same tenth as the profit would", {}, fin(2000, 2249, 0), { grossMargin: -12.5 }],
    ["payables above receivables", { total_customer_receivables_kurus: 1000, total_supplier_payables_kurus: 251000 }, ZERO_FINANCIALS, { netPosition: -250000 }],
  ])("%s", (_name, over, financials, expected) => {
    expect(deriveFigures(metrics(over), financials)).toMatchObject(expected);
  });
});

describe("number forms", () => {
  it.each<[number, string]>([
    [12.5, "%12,5"],
    [100, "%100,0"],
    [0, "%0,0"],
    [-25, "%-25,0"],
    [33.333, "%33,3"],
    [-0.04, "%0,0"],
    [Number.NaN, "%0,0"],
  ])("percent %d → %s", (v, text) => {
    expect(percentText(v)).toBe(text);
  });

  it("writes profits signed, costs with a minus and the net position with the sign after ₺", () => {
    expect([formatSignedKurus(0), formatSignedKurus(123456), formatSignedKurus(-2500)]).toEqual(["+₺0,00", "+₺1.234,56", "-₺25,00"]);
    expect(minusMoney(120000)).toBe("-₺1.200,00");
    expect([positionMoney(-250000), positionMoney(99)]).toEqual(["₺-2.500,00", "₺0,99"]);
    expect([plainNumber(150), plainNumber(12.5), plainNumber(61.5)]).toEqual(["150", "12,5", "61,5"]);
  });
});

describe("reportIssuer", () => {
  const blank = { legal_name: "", tax_number: "", tax_office: "", address: " ", district: "", city: "", country: "", phone: "", email: "", mersis_no: "" };
  it.each<[string, SellerIdentity | null, ReturnType<typeof reportIssuer>]>([
    ["no identity saved: no issuer", null, null],
    ["an identity without a name: no issuer", { ...blank, tax_number: "9876543210" }, null],
    [
      "a full identity",
      { ...blank, legal_name: "Moda Butik", address: "Moda Cad. 7", city: "İstanbul", tax_office: "Kadıköy", tax_number: "9876543210", phone: "0216 000 00 00", email: "a@b.com" },
      { name: "Moda Butik", lines: ["Moda Cad. 7, İstanbul", "Kadıköy Vergi Dairesi - VKN: 9876543210", "Tel: 0216 000 00 00 | E-Posta: a@b.com"] },
    ],
    ["only what is saved, never a stand-in", { ...blank, legal_name: "Kaya", tax_number: "12345678901" }, { name: "Kaya", lines: ["TCKN: 12345678901"] }],
  ])("%s", (_name, identity, expected) => {
    expect(reportIssuer(identity)).toEqual(expected);
  });
});
