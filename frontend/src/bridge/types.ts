// Result and payload types of the core's commands and events, as the pages
// read them. Keys are the core's own.

export interface SystemInfo {
  status: string;
  core_version: string;
  app_name: string;
  os: string;
  timestamp: number;
}

export interface UpdateCheckResult {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  downloadUrl: string;
  sha256: string;
  sizeBytes?: number | null;
  publishedAt?: string | null;
  releaseNotes?: string | null;
  mandatory: boolean;
}

export type UpdateStage = "downloading" | "verifying" | "installing";

export interface UpdateProgress {
  stage: UpdateStage | string;
  downloadedBytes: number;
  totalBytes: number;
  percent: number;
}

// ---- accounting ----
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
}

export interface AccountCardPayload {
  account_type: CurrentAccountType;
  code: string;
  name: string;
  tax_office: string | null;
  tax_number: string | null;
  phone: string | null;
  email: string | null;
  address: string | null;
  credit_limit: number;
}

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
