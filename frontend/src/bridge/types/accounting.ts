// Accounting: current accounts and their statements, payments, money accounts, expenses and the dashboard.

export type CurrentAccountType = "CUSTOMER" | "SUPPLIER";

export interface AccountRow {
  id: string;
  account_type: CurrentAccountType;
  code: string;
  name: string;
  tax_office: string | null;
  tax_number: string | null;
  phone: string | null;
  email: string | null;
  address: string | null;
  credit_limit: number;
  current_balance: number;
  is_active: boolean;
  created_at: number;
  // The last change; null for an account never changed since its creation.
  updated_at?: number | null;
}

export interface CreateAccountPayload {
  id?: string;
  account_type: CurrentAccountType;
  code: string;
  name: string;
  tax_office: string | null;
  tax_number: string | null;
  phone: string | null;
  email: string | null;
  address: string | null;
  credit_limit: number;
  initial_balance?: number;
}

// erp_update_account: the card named by `id`.
// expected_updated_at: the card's updated_at when the form read it.
export type UpdateAccountPayload = Omit<CreateAccountPayload, "id" | "initial_balance"> & { id: string; expected_updated_at?: number };

export interface StatementRow {
  id: string;
  account_id: string;
  date: number;
  doc_type: string;
  debit: number;
  credit: number;
  balance_after: number;
  description: string | null;
  reference_id: string | null;
}

export type AccountPaymentType = "COLLECTION" | "PAYMENT";

export interface AccountPaymentPayload {
  account_id: string;
  payment_type: AccountPaymentType;
  amount: number;
  cash_bank_account_id: string;
  description?: string;
  affect_cash: boolean;
}

export type MoneyAccountType = "CASH" | "BANK" | "POS";

export interface CashBankAccountRow {
  id: string;
  account_type: MoneyAccountType;
  code: string;
  name: string;
  currency: string;
  balance: number;
  is_default: boolean;
}

export interface CashBankAccountPayload {
  account_type: MoneyAccountType;
  name: string;
  code?: string;
  currency: string;
  initial_balance: number;
}

export interface ExpenseCategoryRow {
  id: string;
  name: string;
  code: string | null;
}

export interface ExpenseRow {
  id: string;
  category_id: string;
  category_name: string;
  cash_bank_account_id: string;
  account_name: string;
  amount: number;
  expense_date: number;
  receipt_no: string | null;
  description: string | null;
}

export interface ExpenseInput {
  categoryId: string;
  cashBankAccountId: string;
  amount: number;
  receiptNo: string | null;
  description: string | null;
}

// The month's income statement as the core's books give it, VAT excluded
// (erp_get_month_financials).
export interface MonthFinancials {
  net_sales_kurus: number;
  cost_of_goods_sold_kurus: number;
  gross_profit_kurus: number;
  expenses_kurus: number;
  net_profit_kurus: number;
}

export interface DashboardMetrics {
  total_products: number;
  total_stock_quantity: number;
  critical_stock_count: number;
  total_stock_cost_kurus: number;
  total_customer_receivables_kurus: number;
  total_supplier_payables_kurus: number;
  total_cash_bank_kurus: number;
  monthly_sales_kurus: number;
  monthly_purchases_kurus: number;
  monthly_expenses_kurus: number;
  monthly_sales_vat_kurus: number;
  monthly_purchases_vat_kurus: number;
}
