// What the current-account page computes from the core's rows: summary,
// search, the protected retail card, form conversions and the payment texts.
import type { CreateAccountPayload, AccountPaymentType, AccountRow, CurrentAccountType, DashboardMetrics } from "../../bridge/types";
import { formatKurus, kurusDigits, optionalKurus } from "../../lib/money";
import { holdsKey, searchKey } from "../../lib/turkish";

export const RETAIL_ACCOUNT_ID = "acc-retail-generic";
export const RETAIL_ACCOUNT_CODE = "CAR-PERAKENDE";
export const DEFAULT_CASH_ACCOUNT_ID = "cb-01";

export const isRetailAccount = (a: Pick<AccountRow, "id" | "code">) =>
  a.id === RETAIL_ACCOUNT_ID || a.code === RETAIL_ACCOUNT_CODE;

export interface AccountSummary {
  receivables: number;
  payables: number;
  net: number;
  activeCustomers: number;
  activeSuppliers: number;
}

// The cards' money: the shop's own figures as the core (and the dashboard)
// gives them, archived cards included, whatever the list shows; none while
// they are read.
export interface ShopBalances {
  receivables: number;
  payables: number;
  net: number;
}
export function shopBalances(m: Pick<DashboardMetrics, "total_customer_receivables_kurus" | "total_supplier_payables_kurus"> | null): ShopBalances | null {
  if (m === null) return null;
  const receivables = m.total_customer_receivables_kurus;
  const payables = m.total_supplier_payables_kurus;
  return { receivables, payables, net: receivables - payables };
}

// A card's count of active cards of one type: the list's own when the list
// holds that type (its rows then hold every active card of it), else said to
// be outside the filter.
export function activeBadge(count: number, type: CurrentAccountType, typeFilter: CurrentAccountType | "ALL"): string {
  const word = type === "CUSTOMER" ? "Müşteri" : "Tedarikçi";
  if (typeFilter !== "ALL" && typeFilter !== type) return `${word} sayısı filtre dışında`;
  return `${count} Aktif ${word}`;
}

export function summarize(rows: AccountRow[]): AccountSummary {
  let receivables = 0;
  let payables = 0;
  let activeCustomers = 0;
  let activeSuppliers = 0;
  for (const r of rows) {
    if (r.account_type === "CUSTOMER") {
      if (r.current_balance > 0) receivables += r.current_balance;
      if (r.is_active) activeCustomers++;
    } else if (r.account_type === "SUPPLIER") {
      if (r.current_balance < 0) payables += -r.current_balance;
      if (r.is_active) activeSuppliers++;
    }
  }
  return { receivables, payables, net: receivables - payables, activeCustomers, activeSuppliers };
}

export function matchesSearch(row: AccountRow, search: string): boolean {
  return holdsKey(searchKey(search), row.name, row.code, row.phone, row.tax_number);
}

// "₺1.234,00 (Borçlu)", "₺50,00 (Alacaklı)", "₺0,00".
export function balanceText(kurus: number): string {
  if (kurus > 0) return `${formatKurus(kurus)} (Borçlu)`;
  if (kurus < 0) return `${formatKurus(-kurus)} (Alacaklı)`;
  return formatKurus(0);
}

export interface CardForm {
  account_type: CurrentAccountType;
  code: string;
  name: string;
  tax_office: string;
  tax_number: string;
  phone: string;
  email: string;
  address: string;
  credit_limit_tl: string;
}

export function newCardForm(random: () => number = Math.random): CardForm {
  const n = 100 + Math.floor(random() * 900);
  return {
    account_type: "CUSTOMER",
    code: `CAR-M-${n}`,
    name: "",
    tax_office: "",
    tax_number: "",
    phone: "",
    email: "",
    address: "",
    credit_limit_tl: "15000",
  };
}

export function formFromRow(row: AccountRow): CardForm {
  return {
    account_type: row.account_type,
    code: row.code ?? "",
    name: row.name ?? "",
    tax_office: row.tax_office ?? "",
    tax_number: row.tax_number ?? "",
    phone: row.phone ?? "",
    email: row.email ?? "",
    address: row.address ?? "",
    credit_limit_tl: kurusDigits(row.credit_limit),
  };
}

const orNull = (t: string) => (t.trim() === "" ? null : t.trim());

// Why a card cannot be sent, in words, or null when it can.
export function cardRefusal(form: CardForm): string | null {
  if (form.name.trim() === "" || form.code.trim() === "") return "Lütfen Cari Kodu ve Ünvan alanlarını doldurun.";
  if (optionalKurus(form.credit_limit_tl) === null) return `Kredi limiti okunamadı: "${form.credit_limit_tl.trim()}" (örnek: 15.000 veya 1.234,56).`;
  return null;
}

// null when the name or the code is missing or the limit cannot be read.
// Whether a stored card holds the fields a save sent.
export function sameCard(row: AccountRow, sent: CreateAccountPayload): boolean {
  const text = (v: string | null | undefined) => v ?? null;
  return (
    row.account_type === sent.account_type &&
    row.code === sent.code &&
    row.name === sent.name &&
    text(row.tax_office) === text(sent.tax_office) &&
    text(row.tax_number) === text(sent.tax_number) &&
    text(row.phone) === text(sent.phone) &&
    text(row.email) === text(sent.email) &&
    text(row.address) === text(sent.address) &&
    row.credit_limit === sent.credit_limit
  );
}

export function cardPayload(form: CardForm): CreateAccountPayload | null {
  const creditLimit = optionalKurus(form.credit_limit_tl);
  if (cardRefusal(form) !== null || creditLimit === null) return null;
  return {
    account_type: form.account_type,
    code: form.code.trim(),
    name: form.name.trim(),
    tax_office: orNull(form.tax_office),
    tax_number: orNull(form.tax_number),
    phone: orNull(form.phone),
    email: orNull(form.email),
    address: orNull(form.address),
    credit_limit: creditLimit,
  };
}

export interface PaymentTexts {
  title: string;
  switchLabel: string;
  description: string;
  amountLabel: string;
  cashLabel: string | null;
  submit: string;
  notice: string;
}

export function paymentTexts(kind: CurrentAccountType, type: AccountPaymentType): PaymentTexts {
  if (kind === "CUSTOMER") {
    return type === "COLLECTION"
      ? {
          title: "Müşteri Tahsilatı (Ödeme Al)",
          switchLabel: "Tahsilat (Ödeme Al)",
          description: "Müşteriden tahsilat",
          amountLabel: "Tahsil Edilecek Tutar (TL)",
          cashLabel: "Tahsilat Kasası / Hesap",
          submit: "Tahsilatı Onayla",
          notice: "Tahsilat Kaydedildi",
        }
      : {
          title: "Müşteriye Borç Yaz (Borçlandır)",
          switchLabel: "Borç Yaz (Borçlandır)",
          description: "Müşteriye borç kaydı",
          amountLabel: "Yazılacak Borç Tutarı (TL)",
          cashLabel: null,
          submit: "Borcu Kaydet",
          notice: "Borç Kaydedildi",
        };
  }
  return type === "PAYMENT"
    ? {
        title: "Tedarikçiye Ödeme Yap",
        switchLabel: "Ödeme Yap (Çıkış)",
        description: "Tedarikçiye ödeme",
        amountLabel: "Ödenecek Tutar (TL)",
        cashLabel: "Ödeme Yapılan Kasa",
        submit: "Ödemeyi Onayla",
        notice: "Ödeme Kaydedildi",
      }
    : {
        title: "Tedarikçiden İade / Tahsilat",
        switchLabel: "Tahsilat / İade (Giriş)",
        description: "Tedarikçiden iade/tahsilat",
        amountLabel: "Tahsil Edilecek Tutar (TL)",
        cashLabel: "Giriş Yapılan Kasa",
        submit: "Tahsilatı Onayla",
        notice: "Tahsilat Kaydedildi",
      };
}

// A customer debit note moves no cash; everything else does.
export const affectsCash = (kind: CurrentAccountType, type: AccountPaymentType) =>
  !(kind === "CUSTOMER" && type === "PAYMENT");
