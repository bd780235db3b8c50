// The catalog: products, their payloads and the reference lists (warehouses, categories, units).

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

// Told by erp_bulk_create_products after each chunk it wrote.
export interface ImportProgressEvent {
  done: number;
  total: number;
}

// A refused import row as data: its place in the list sent (from 1), the
// payload key it was refused for (null: the row as a whole) and the reason.
export interface BulkRowRefusal {
  row: number;
  field: string | null;
  text: string;
}

export interface BulkCreateResult {
  success_count: number;
  created_ids: string[];
  errors: string[];
  refused: BulkRowRefusal[];
}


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
