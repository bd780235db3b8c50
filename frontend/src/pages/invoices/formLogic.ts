// The invoice form's lines and what it sends: the invoice number it offers,
// the accounts a type may take, the preview totals and the two payloads.
// Every price here is whole kuruş.
import type {
  AccountRow,
  CategoryRow,
  CreateInvoicePayload,
  CreateProductPayload,
  InvoiceType,
  ProductListRow,
  UnitRow,
  WarehouseRow,
} from "../../bridge/types";
import { localEan13 } from "../../lib/barcode";
import { newProductCode, randomInt } from "../../lib/ids";

export interface FormLine {
  product_id: string;
  product_name: string;
  quantity: number;
  // Kuruş.
  unit_price: number;
  tax_rate: number;
  // A line that creates a catalog product on save:
  is_new?: boolean;
  product_code?: string;
  barcode?: string;
  category_id?: string;
  unit_id?: string;
  sale_price?: number;
  min_stock_level?: number;
  // The purchase price a new product takes when it differs from the unit
  // price (a sales invoice's line taken over from the bulk entry).
  purchase_price?: number;
}

export interface InvoiceFormState {
  type: InvoiceType;
  invoiceNo: string;
  accountId: string;
  warehouseId: string;
  notes: string;
  // The invoice's date as a date field holds it ("2026-03-14"); absent or
  // today: the moment of saving.
  issueDate?: string;
  lines: FormLine[];
}

export interface ReferenceLists {
  accounts: AccountRow[];
  warehouses: WarehouseRow[];
  products: ProductListRow[];
  categories: CategoryRow[];
  units: UnitRow[];
}

export { VAT_CHOICES } from "../../lib/rates";

export const FALLBACK_UNITS: UnitRow[] = [
  { id: "unit-adet", name: "Adet", code: "ADET" },
  { id: "unit-kg", name: "Kg", code: "KG" },
  { id: "unit-lt", name: "Litre", code: "LT" },
  { id: "unit-paket", name: "Paket", code: "PAKET" },
  { id: "unit-metre", name: "Metre", code: "METRE" },
  { id: "unit-koli", name: "Koli", code: "KOLI" },
];

// "VRS2026" / "ALS2026" and the last eight digits of a random 12-digit number.
export function newInvoiceNumber(type: InvoiceType, now = new Date(), random = Math.random): string {
  const digits = String(randomInt(100000000000, 999999999999, random)).slice(-8);
  return `${type === "SALE" ? "VRS" : "ALS"}${now.getFullYear()}${digits}`;
}

export const newLineId = (now = Date.now(), random = Math.random) =>
  `new-${now}-${random().toString(36).slice(2, 6).padEnd(4, "0")}`;

export const isNewLine = (l: FormLine) => l.is_new === true || l.product_id.startsWith("new-");

// Accounts the form offers for a type: customers for sales, suppliers for
// purchases, and accounts of the type ALL for both.
export function accountsFor(accounts: AccountRow[], type: InvoiceType): AccountRow[] {
  const want = type === "SALE" ? "CUSTOMER" : "SUPPLIER";
  return accounts.filter((a) => a.account_type === want || String(a.account_type) === "ALL");
}

// The price of a product as a line of this type takes it.
export function productPrice(p: ProductListRow | undefined, type: InvoiceType): number {
  const kurus = p ? (type === "SALE" ? p.sale_price : (p.purchase_price ?? 0)) : 0;
  if (kurus > 0) return kurus;
  return type === "SALE" ? 10000 : 8000;
}

// A price marked up by a percentage, to whole lira: 100,00 at 135 % is 135,00.
export const markedUp = (kurus: number, percent: number) => Math.round((kurus * percent) / 10000) * 100;

export function productLine(p: ProductListRow | undefined, type: InvoiceType): FormLine {
  return {
    product_id: p?.id ?? "",
    product_name: p?.name ?? "",
    quantity: 1,
    unit_price: productPrice(p, type),
    tax_rate: p?.vat_rate || 1000,
  };
}

export function newProductLine(refs: Pick<ReferenceLists, "categories" | "units">): FormLine {
  return {
    product_id: newLineId(),
    product_name: "",
    quantity: 1,
    unit_price: 0,
    tax_rate: 2000,
    is_new: true,
    product_code: newProductCode(),
    barcode: localEan13(),
    category_id: refs.categories[0]?.id ?? "",
    unit_id: refs.units[0]?.id ?? "unit-adet",
    sale_price: 0,
    min_stock_level: 5,
  };
}

// The form as it opens for a type: a fresh number and note, one line for the
// first product, and an account the type offers.
export function openForm(prev: InvoiceFormState | null, type: InvoiceType, refs: ReferenceLists): InvoiceFormState {
  const offered = accountsFor(refs.accounts, type);
  const current = prev?.accountId ?? refs.accounts[0]?.id ?? "";
  const accountId = offered.some((a) => a.id === current) ? current : (offered[0]?.id ?? "");
  return {
    type,
    invoiceNo: newInvoiceNumber(type),
    accountId,
    warehouseId: prev?.warehouseId || refs.warehouses[0]?.id || "",
    notes: "",
    issueDate: dateFieldText(new Date()),
    lines: [productLine(refs.products[0], type)],
  };
}

const two = (n: number) => String(n).padStart(2, "0");
// A local day as a date field writes it.
export const dateFieldText = (d: Date) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

// The Unix seconds an invoice of that date carries: the moment of saving
// for today, else noon of that local day (so that the day, and its month,
// never slip with the time zone); null for a text that is no date.
export function issueDateSeconds(text: string | undefined, nowSeconds: number): number | null {
  const now = new Date(nowSeconds * 1000);
  if (text === undefined || text.trim() === "" || text === dateFieldText(now)) return nowSeconds;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text.trim());
  if (!m) return null;
  const day = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12, 0, 0);
  if (dateFieldText(day) !== text.trim()) return null;
  return Math.floor(day.getTime() / 1000);
}

// A new product's sale price from a typed unit price: a purchase marks it up
// by 35 %, a sale's unit price is the sale price itself.
export function suggestedSalePrice(unitPrice: number, type: InvoiceType): number {
  return type === "SALE" ? unitPrice : markedUp(unitPrice, 135);
}

// A line's amount with VAT, to the kuruş.
export const lineTotal = (l: Pick<FormLine, "quantity" | "unit_price">) => Math.round(l.quantity * l.unit_price);

// The preview's totals in kuruş: each line's VAT-inclusive amount split
// into base and VAT at its rate.
export function previewTotals(lines: FormLine[]): { base: number; vat: number; total: number } {
  let base = 0;
  let total = 0;
  for (const l of lines) {
    const t = lineTotal(l);
    total += t;
    base += Math.round((t * 10000) / (10000 + l.tax_rate));
  }
  return { base, vat: total - base, total };
}

// The product a new line creates, with the blanks filled in; n is the
// line's position from 1.
export function productPayload(line: FormLine, n: number, type: InvoiceType, warehouseId: string): CreateProductPayload {
  const barcode = line.barcode?.trim() || localEan13();
  const code = line.product_code?.trim() || `${newProductCode()}-${n}`;
  const sale = line.sale_price && line.sale_price > 0 ? line.sale_price : suggestedSalePrice(line.unit_price, type);
  const purchase = line.purchase_price ?? (type === "SALE" ? 0 : line.unit_price);
  return {
    product_type: "GOODS",
    code,
    name: line.product_name.trim(),
    category_id: line.category_id ? line.category_id : null,
    brand_id: null,
    unit_id: line.unit_id || "unit-adet",
    vat_rate: line.tax_rate,
    purchase_price: purchase,
    sale_price: sale,
    min_stock_level: line.min_stock_level ?? 5,
    barcodes: [barcode],
    initial_stock: 0,
    warehouse_id: warehouseId,
  };
}

export function invoicePayload(form: InvoiceFormState, nowSeconds = Math.floor(Date.now() / 1000)): CreateInvoicePayload {
  const notes = form.notes.trim();
  const issued = issueDateSeconds(form.issueDate, nowSeconds) ?? nowSeconds;
  return {
    invoice_type: form.type,
    invoice_no: form.invoiceNo.trim(),
    account_id: form.accountId,
    warehouse_id: form.warehouseId,
    issue_date: issued,
    due_date: issued + 2592000,
    notes: notes === "" ? null : notes,
    items: form.lines.map((l) => ({
      product_id: l.product_id,
      variant_id: null,
      quantity: l.quantity,
      unit_price: l.unit_price,
      discount_rate: 0,
      tax_rate: l.tax_rate,
      title_snapshot: l.product_name,
      code_snapshot: l.product_code ?? null,
      barcode_snapshot: l.barcode ?? null,
    })),
  };
}
