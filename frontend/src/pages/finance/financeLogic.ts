// What the finance page computes from the core's rows.
import type { CashBankAccountPayload, CashBankAccountRow, ExpenseCategoryRow, ExpenseInput, ExpenseRow } from "../../bridge/types";
import { holdsKey, searchKey } from "../../lib/turkish";

export const BUILTIN_CATEGORIES: ExpenseCategoryRow[] = [
  { id: "exp-kira", name: "Kira Giderleri (Mağaza / Depo)", code: "G-01" },
  { id: "exp-personel", name: "Personel Maaş & Avans", code: "G-02" },
  { id: "exp-elektrik", name: "Elektrik, Su, Doğalgaz", code: "G-03" },
  { id: "exp-kargo", name: "Nakliye & Kargo Gideri", code: "G-04" },
  { id: "exp-muhasebe", name: "Genel Yönetim & Kırtasiye", code: "G-05" },
  { id: "exp-diger", name: "Diğer Genel Masraflar", code: "G-06" },
];

export interface ExpenseFilter {
  categoryId: string; // "ALL" or an id
  accountId: string; // "ALL" or an id
  search: string;
}

export function expenseVisible(e: ExpenseRow, f: ExpenseFilter): boolean {
  if (f.categoryId !== "ALL" && e.category_id !== f.categoryId) return false;
  if (f.accountId !== "ALL" && e.cash_bank_account_id !== f.accountId) return false;
  return holdsKey(searchKey(f.search), e.category_name, e.account_name, e.description, e.receipt_no);
}

// The till an expense is paid from unless chosen: the default cash till,
// else the first cash till, else the first account.
export function defaultTill<T extends Pick<CashBankAccountRow, "account_type" | "is_default">>(rows: readonly T[]): T | undefined {
  const cash = rows.filter((r) => r.account_type === "CASH");
  return cash.find((r) => r.is_default) ?? cash[0] ?? rows[0];
}

export const sumAmounts = (rows: { amount: number }[]) => rows.reduce((s, r) => s + r.amount, 0);
export const sumBalances = (rows: { balance: number }[]) => rows.reduce((s, r) => s + r.balance, 0);

// Whether a row that was not there before is the expense that was sent:
// how a write whose answer was lost is found again.
export const isSentExpense = (row: ExpenseRow, sent: ExpenseInput, before: ReadonlySet<string>) =>
  !before.has(row.id) &&
  row.category_id === sent.categoryId &&
  row.cash_bank_account_id === sent.cashBankAccountId &&
  row.amount === sent.amount &&
  (row.receipt_no ?? null) === sent.receiptNo &&
  (row.description ?? null) === sent.description;

// Likewise for a new money account.
export const isSentAccount = (row: CashBankAccountRow, sent: CashBankAccountPayload, before: ReadonlySet<string>) =>
  !before.has(row.id) && row.account_type === sent.account_type && row.name === sent.name && (sent.code === undefined || row.code === sent.code);
