// Stock: warehouse quantities, transfers and counts.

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
  // A model's count: one figure per variant.
  variants?: { variant_id: string; counted_quantity: number }[];
  // The document's own id: sent again, it answers the document already written.
  count_id?: string;
}
