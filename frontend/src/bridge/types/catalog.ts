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

// One page of erp_list_products: the rows from the offset, and how many match.
export interface ProductListPage {
  total: number;
  rows: ProductListRow[];
}

export interface UpdateProductPayload extends Omit<CreateProductPayload, "id" | "initial_stock"> {
  id: string;
  current_stock?: number;
  // The card's updated_at when the form read it.
  expected_updated_at?: number;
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

// A textile model's matrix: its variants by colour and size.
export interface MatrixVariantSummary {
  variant_id: string;
  sku: string;
  barcode: string;
  color: string;
  size: string;
  stock_quantity: number;
}

export interface ProductModelSummary {
  id: string;
  model_code: string;
  name: string;
  brand: string | null;
  season: string | null;
  base_price: number;
  tax_rate: number;
  variant_count: number;
  total_stock: number;
}

export interface MatrixTemplateInfo {
  template: ProductModelSummary;
  existing_variants: MatrixVariantSummary[];
  available_colors: string[];
  available_sizes: string[];
}

export interface MatrixVariantInput {
  color: string;
  size: string;
  quantity: number;
  cost_price_kurus?: number | null;
  price_override_kurus?: number | null;
  custom_sku?: string | null;
  custom_barcode?: string | null;
}

export interface BatchCreateVariantsRequest {
  template_id: string;
  variants: MatrixVariantInput[];
}

export interface BatchCreateVariantsResult {
  success: boolean;
  total_processed: number;
  total_stock_added: number;
  duration_ms: number;
  updated_variants: MatrixVariantSummary[];
}
