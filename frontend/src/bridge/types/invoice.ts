// Invoices: rows, lines, journal entries, the seller identity, e-Archive issuing and the invoice payload.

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

// One page of the invoice list: the rows of the type and search from the
// offset, how many match, and the search's figures over both types.
export interface InvoiceListPage {
  total: number;
  sale_count: number;
  sale_total: number;
  purchase_count: number;
  purchase_total: number;
  rows: InvoiceRow[];
}

export interface InvoiceListAsk {
  limit: number;
  offset: number;
  invoiceType?: "SALE" | "PURCHASE";
  search?: string;
}
