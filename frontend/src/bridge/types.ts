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

// ---- the till ----

// One cart line, exactly as calculate_cart and the draft cart take it.
export interface CartLineInput {
  line_id: string;
  variant_id: string;
  sku: string;
  product_name: string;
  unit_price: number;
  quantity: number;
  tax_rate: number;
  line_discount: number;
}

export interface CartVatGroup {
  tax_rate: number;
  tax_rate_percent: string;
  gross_amount: number;
  discount_amount: number;
  net_amount: number;
  taxable_amount: number;
  tax_amount: number;
}

export interface CartLineTotals {
  line_id: string;
  variant_id?: string;
  sku?: string;
  product_name: string;
  unit_price: number;
  quantity: number;
  gross_amount: number;
  line_discount: number;
  proportional_discount: number;
  total_discount: number;
  net_amount: number;
  tax_rate: number;
  taxable_amount: number;
  tax_amount: number;
}

export interface CartTotals {
  gross_total: number;
  line_discounts_total: number;
  global_discount: number;
  total_discount: number;
  net_total: number;
  tax_exclusive_total: number;
  tax_total: number;
  tax_groups: CartVatGroup[];
  lines: CartLineTotals[];
}

export interface DraftCart {
  items: CartLineInput[];
  global_discount: number;
  updated_at: number;
}

// The sellable item behind a scanned code.
export interface BarcodeItem {
  variant_id: string;
  template_id: string;
  model_code: string;
  product_name: string;
  brand: string | null;
  season: string | null;
  sku: string;
  barcode: string;
  attribute_values: string;
  tax_rate: number;
  cost_price: number;
  sale_price: number;
  stock_quantity: number;
}

export interface ProductListRow {
  id: string;
  product_type?: string;
  code: string;
  name: string;
  category_id?: string | null;
  category_name?: string | null;
  brand_id?: string | null;
  brand_name?: string | null;
  unit_id?: string | null;
  unit_code?: string | null;
  vat_rate: number;
  purchase_price?: number;
  sale_price: number;
  min_stock_level?: number;
  has_variants?: boolean;
  is_active?: boolean;
  total_stock: number;
  barcode?: string | null;
  created_at?: number;
  updated_at?: number | null;
}

export interface UpdateProductPayload extends Omit<CreateProductPayload, "id" | "initial_stock"> {
  id: string;
  current_stock?: number;
}

export interface BulkCreateResult {
  success_count: number;
  created_ids: string[];
  errors: string[];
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
export type UpdateAccountPayload = Omit<CreateAccountPayload, "id" | "initial_balance"> & { id: string };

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

export interface SaleItemRecord {
  id: string;
  variant_id: string;
  barcode: string;
  item_name: string;
  quantity: number;
  unit_price: number;
  vat_rate: number;
  vat_amount: number;
  line_total: number;
}

export type PaymentMethod = "CASH" | "CARD" | "QR" | "VERESIYE";

export interface SaleRecord {
  id: string;
  receipt_no: string;
  total_gross: number;
  total_vat: number;
  total_discount: number;
  payment_method: PaymentMethod;
  account_id: string | null;
  created_at: number;
  items: SaleItemRecord[];
}

export interface OutboxEvent {
  event_id: string;
  idempotency_key: string;
  aggregate_type: string;
  aggregate_id: string;
  payload: string;
  status: string;
  retry_count: number;
  last_error: string | null;
  created_at: number;
  synced_at: number | null;
}

export type PrinterTarget =
  | { type: "usb"; config: { printer_name: string } }
  | { type: "network"; config: { host: string; port: number } };

export interface ReceiptItemLine {
  name: string;
  quantity: number;
  unit_price_kurus: number;
  total_kurus: number;
  vat_rate: number;
}

export interface ReceiptVatSummary {
  rate_percent: string;
  taxable_kurus: number;
  tax_kurus: number;
}

export interface ReceiptPrintJob {
  target: PrinterTarget;
  store_name: string;
  title: string;
  receipt_no: string;
  cashier: string;
  items: ReceiptItemLine[];
  gross_total_kurus: number;
  discount_total_kurus: number;
  vat_total_kurus: number;
  net_total_kurus: number;
  vat_breakdown: ReceiptVatSummary[];
  cut_paper: boolean;
  open_drawer: boolean;
  header_note: string | null;
  footer_note: string | null;
  address: string | null;
  phone: string | null;
  tax_id: string | null;
}

export interface LabelData {
  product_name: string;
  model_code: string;
  color: string;
  size: string;
  price_tl: string;
  barcode: string;
  quantity: number;
}

export interface PrintResult {
  success: boolean;
  bytes_sent: number;
  target_description: string;
  duration_ms: number;
}

// ---- the customer display's snapshot ----

export interface CustomerCartItem {
  line_id: string;
  sku: string;
  product_name: string;
  quantity: number;
  unit_price_kurus: number;
  line_total_kurus: number;
  tax_rate: number;
  variant_details: string | null;
}

export interface CustomerTotals {
  gross_total_kurus: number;
  discount_total_kurus: number;
  vat_total_kurus: number;
  net_total_kurus: number;
}

export interface CustomerCartPayload {
  is_cart_empty: boolean;
  items: CustomerCartItem[];
  totals: CustomerTotals;
  last_scanned_item: CustomerCartItem | null;
  store_name: string;
  cashier_name: string;
  timestamp: number;
}

// ---- catalog and stock reference lists ----

export interface WarehouseRow {
  id: string;
  branch_id: string;
  code: string;
  name: string;
  is_default: boolean;
  is_active: boolean;
}

export interface CategoryRow {
  id: string;
  name: string;
  parent_id: string | null;
}

export interface UnitRow {
  id: string;
  name: string;
  code: string;
}

export interface CreateProductPayload {
  id?: string;
  product_type: string;
  code: string;
  name: string;
  category_id: string | null;
  brand_id: string | null;
  unit_id: string;
  vat_rate: number;
  purchase_price: number;
  sale_price: number;
  min_stock_level: number;
  barcodes: string[];
  initial_stock?: number;
  warehouse_id?: string | null;
}

export interface WarehouseStockRow {
  id: string;
  warehouse_id: string;
  warehouse_name?: string;
  product_id: string;
  product_code?: string;
  product_name?: string;
  quantity: number;
  unit_code?: string | null;
}

// One product's quantity in a stock transfer or a bulk stock entry.
export interface StockQuantity {
  product_id: string;
  quantity: number;
}

export interface StockCountPayload {
  product_id: string;
  warehouse_id: string;
  counted_quantity: number;
  notes?: string;
}

// ---- invoices ----

export type InvoiceType = "SALE" | "PURCHASE";

export interface InvoiceRow {
  id: string;
  invoice_type: InvoiceType | string;
  invoice_no: string;
  account_id: string;
  account_name: string;
  warehouse_id: string;
  warehouse_name: string;
  issue_date: number;
  gross_total: number;
  discount_total: number;
  taxable_total: number;
  tax_total: number;
  net_total: number;
  status: string;
  gib_status?: string | null;
  gib_uuid?: string | null;
}

export interface InvoiceItemRow {
  id: string;
  invoice_id: string;
  product_id: string;
  product_code: string;
  product_name: string;
  unit_code: string;
  quantity: number;
  unit_price: number;
  discount_rate: number;
  tax_rate: number;
  taxable_amount: number;
  tax_amount: number;
  total_amount: number;
}

export interface JournalLine {
  id: string;
  entry_id: string;
  account_code: string;
  account_name: string;
  debit: number;
  credit: number;
  description?: string | null;
}

export interface JournalEntry {
  id: string;
  entry_no: string;
  date: number;
  doc_type: string;
  reference_id?: string | null;
  description: string;
  total_debit: number;
  total_credit: number;
  is_balanced: boolean;
  created_at: number;
  lines: JournalLine[];
}

// The shop as the seller of its invoices, kept by the core (save_seller_identity).
export interface SellerIdentity {
  legal_name: string;
  tax_number: string;
  tax_office: string;
  address: string;
  district: string;
  city: string;
  country: string;
  phone: string;
  email: string;
  mersis_no: string;
}

export interface GibInvoiceIssueResult {
  invoice_id: string;
  invoice_no: string;
  gib_uuid: string;
  gib_status: string;
  qr_code_url: string;
  ubl_xml: string;
  journal_entry?: JournalEntry | null;
  message: string;
}

export interface InvoiceItemInput {
  product_id: string;
  variant_id: string | null;
  quantity: number;
  unit_price: number;
  discount_rate: number;
  tax_rate: number;
  title_snapshot: string | null;
  code_snapshot: string | null;
  barcode_snapshot: string | null;
}

export interface CreateInvoicePayload {
  invoice_type: InvoiceType;
  invoice_no: string;
  account_id: string;
  warehouse_id: string;
  issue_date: number;
  due_date: number | null;
  notes: string | null;
  items: InvoiceItemInput[];
}
