// The till: carts, drafts, scanned items, recorded sales and the outbox.
import type { TillMethodCode } from "../../generated/paymentMethods";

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
  // The id the cart's sale is recorded under; null for a draft saved without one.
  sale_id?: string | null;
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

// The methods the till offers, from the ledger's table of payment methods.
export type PaymentMethod = TillMethodCode;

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

// What record_sale answers: the sale's outbox event, and why the sale was
// kept without its documents (invoice, e-Archive, journal entry) when it was.
export interface RecordedSale extends OutboxEvent {
  documents_error?: string | null;
}

// The outbox counted by status, and why events are not leaving: the failure
// of the latest push while pushes fail, else the newest dead letter's error.
export interface OutboxStats {
  pending_count: number;
  synced_count: number;
  failed_count: number;
  dead_letter_count: number;
  total_count: number;
  last_error: string | null;
}
