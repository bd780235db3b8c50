// The page tests' one product fixture: the catalog row the bridge fake
// answers for erp_list_products, and the payload of erp_create_product on the
// test-only host. A test names only the fields it cares about.

// "Keten Gömlek": purchase ₺200,00, sale ₺459,90 at %10, four in stock.
export const KETEN_GOMLEK = {
  id: "prod-1",
  code: "URN-1001",
  name: "Keten Gömlek",
  barcode: "8690000000011",
  vat_rate: 1000,
  purchase_price: 20000,
  sale_price: 45990,
  total_stock: 4,
};

export const productRow = (over: Record<string, unknown> = {}) => ({ ...KETEN_GOMLEK, ...over });

// The till's catalog: a shirt with ten in stock and trousers sold out.
export const TILL_SHIRT = {
  ...KETEN_GOMLEK,
  name: "Basic Tişört Siyah",
  category_name: "Tişört",
  brand_name: "Pelvaro",
  sale_price: 29990,
  vat_rate: 1000,
  total_stock: 10,
};
export const TILL_TROUSERS = {
  ...KETEN_GOMLEK,
  id: "prod-2",
  code: "URN-1002",
  name: "Slim Pantolon",
  barcode: "8690000000028",
  category_name: "Pantolon",
  brand_name: "Pelvaro",
  sale_price: 89950,
  vat_rate: 2000,
  total_stock: 0,
};

// The core's answer to lookup_barcode for a catalog row without variants.
export const tillItem = (p: typeof KETEN_GOMLEK & { brand_name?: string | null }, over: Record<string, unknown> = {}) => ({
  variant_id: p.id,
  template_id: p.id,
  model_code: p.code,
  product_name: p.name,
  brand: p.brand_name ?? null,
  season: "Genel",
  sku: p.code,
  barcode: p.barcode,
  attribute_values: "{}",
  tax_rate: p.vat_rate,
  cost_price: p.purchase_price,
  sale_price: p.sale_price,
  stock_quantity: p.total_stock,
  ...over,
});

// A simple product sold by the piece: purchase ₺100,00, sale ₺200,00 at %20, one in stock.
export const productPayload = (over: Record<string, unknown> = {}) => ({
  payload: {
    product_type: "SIMPLE",
    code: "URN-2001",
    name: "Pamuk Tişört",
    unit_id: "unit-adet",
    vat_rate: 2000,
    purchase_price: 10000,
    sale_price: 20000,
    min_stock_level: 0,
    barcodes: ["8690000200014"],
    initial_stock: 1,
    ...over,
  },
});
