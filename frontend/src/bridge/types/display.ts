// The customer display's snapshot.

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
