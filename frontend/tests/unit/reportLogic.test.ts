import { describe, expect, it } from "vitest";
import type { DashboardMetrics } from "../../src/bridge/types";
import { formatSignedKurus } from "../../src/lib/money";
import { deriveFigures, minusMoney, percentText, plainNumber, positionMoney, reportIssuer, ZERO_METRICS } from "../../src/pages/reports/reportLogic";

const metrics = (over: Partial<DashboardMetrics>): DashboardMetrics => ({ ...ZERO_METRICS, ...over });

describe("deriveFigures", () => {
  it.each<[string, Partial<DashboardMetrics>, Record<string, number>]>([
    [
      "a profitable month",
      { monthly_sales_kurus: 200000, monthly_purchases_kurus: 120000, monthly_expenses_kurus: 55000, monthly_sales_vat_kurus: 33333, monthly_purchases_vat_kurus: 20000 },
      { grossProfit: 80000, netProfit: 25000, grossMargin: 40, netMargin: 12.5, purchasesRatio: 60, expensesRatio: 27.5, vatPayable: 13333 },
    ],
    [
      "purchases above sales",
      { monthly_sales_kurus: 100000, monthly_purchases_kurus: 125000 },
      { grossProfit: -25000, netProfit: -25000, grossMargin: -25, netMargin: -25, purchasesRatio: 125 },
    ],
    [
      "no sales: every share is 0",
      { monthly_purchases_kurus: 5000, monthly_expenses_kurus: 700 },
      { grossProfit: -5000, netProfit: -5700, grossMargin: 0, netMargin: 0, purchasesRatio: 0, expensesRatio: 0 },
    ],
    ["input VAT above output VAT owes nothing", { monthly_sales_vat_kurus: 100, monthly_purchases_vat_kurus: 900 }, { outputVat: 100, inputVat: 900, vatPayable: 0 }],
    ["shares round half away from zero", { monthly_sales_kurus: 2000, monthly_purchases_kurus: 249, monthly_expenses_kurus: 1 }, { purchasesRatio: 12.5, grossMargin: 87.6, netMargin: 87.5, expensesRatio: 0.1 }],
    ["a loss rounds to the same tenth as the profit would", { monthly_sales_kurus: 2000, monthly_purchases_kurus: 2249 }, { grossMargin: -12.5 }],
    ["payables above receivables", { total_customer_receivables_kurus: 1000, total_supplier_payables_kurus: 251000 }, { netPosition: -250000 }],
  ])("%s", (_name, over, expected) => {
    expect(deriveFigures(metrics(over))).toMatchObject(expected);
  });
});

describe("number forms", () => {
  it.each<[number, string]>([
    [12.5, "%12.5"],
    [100, "%100.0"],
    [0, "%0.0"],
    [-25, "%-25.0"],
    [33.333, "%33.3"],
    [-0.04, "%0.0"],
    [Number.NaN, "%0.0"],
  ])("percent %d → %s", (v, text) => {
    expect(percentText(v)).toBe(text);
  });

  it("writes profits signed, costs with a minus and the net position with the sign after ₺", () => {
    expect([formatSignedKurus(0), formatSignedKurus(123456), formatSignedKurus(-2500)]).toEqual(["+₺0,00", "+₺1.234,56", "-₺25,00"]);
    expect(minusMoney(120000)).toBe("-₺1.200,00");
    expect([positionMoney(-250000), positionMoney(99)]).toEqual(["₺-2.500,00", "₺0,99"]);
    expect([plainNumber(150), plainNumber(12.5)]).toEqual(["150", "12.5"]);
  });
});

describe("reportIssuer", () => {
  const blank = { storeName: "", address: " ", taxOffice: "", taxNumber: "", phone: "", email: "" };
  it.each<[string, Partial<typeof blank>, ReturnType<typeof reportIssuer>]>([
    ["an empty store", {}, { name: "PELVARO PERAKENDE VE TİCARET A.Ş.", address: "Türkiye", tax: "Vergi Dairesi - VKN: 1111111111", contact: null }],
    [
      "a full store",
      { storeName: "Moda Butik", address: "Moda Cad. 7", taxOffice: "Kadıköy", taxNumber: "9876543210", phone: "0216 000 00 00", email: "a@b.com" },
      { name: "Moda Butik", address: "Moda Cad. 7", tax: "Kadıköy - VKN: 9876543210", contact: "Tel: 0216 000 00 00 | E-Posta: a@b.com" },
    ],
    ["only an e-mail", { email: "a@b.com" }, { name: "PELVARO PERAKENDE VE TİCARET A.Ş.", address: "Türkiye", tax: "Vergi Dairesi - VKN: 1111111111", contact: "| E-Posta: a@b.com" }],
  ])("%s", (_name, over, expected) => {
    expect(reportIssuer({ ...blank, ...over })).toEqual(expected);
  });
});
