// The cloud forms of a product and of a current account, the money and VAT
// conversions between them and the core's rows, and the checks a cloud
// record passes before it may reach the local database.
import type { AccountRow, ProductListRow } from "../bridge/types";

export interface CloudProduct {
  id: string;
  name: string;
  barcode: string;
  price: number;
  costPrice: number;
  stock: number;
  category: string;
  unit: string;
  minStock: number;
  vatRate: number;
  imageUrl: null;
  isActive: boolean;
  deletedAt: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface CloudCustomer {
  id: string;
  name: string;
  code?: string;
  accountType: string;
  phone: string | null;
  email: string | null;
  address: string | null;
  taxOffice: string | null;
  taxNumber: string | null;
  balance: number;
  creditLimit?: number;
  isActive: boolean;
  deletedAt: string | null;
  createdAt: string;
  updatedAt: string;
}

// A cloud record as it comes from the store: any fields, any values.
export type CloudFields = Record<string, unknown>;

const isNumber = (v: unknown): v is number => typeof v === "number" && !Number.isNaN(v);
const noNegativeZero = (n: number) => (n === 0 ? 0 : n);

// Kuruş to lira: the rounded kuruş over 100; 0 for anything but a number.
export function kurusToTl(kurus: unknown): number {
  if (!isNumber(kurus) || !Number.isFinite(kurus)) return 0;
  return noNegativeZero(Math.round(kurus)) / 100;
}

// Lira to kuruş: null or absent is 0; a number times 100, rounded (0 when not
// finite); a text trimmed, its white space removed, its first comma made a
// point, then read as a number (empty or unreadable is 0).
export function tlToKurus(value: unknown): number {
  let n: number;
  if (value == null) return 0;
  if (typeof value === "number") n = value;
  else if (typeof value === "string") {
    const t = value.trim().replace(/\s+/g, "").replace(",", ".");
    if (t === "") return 0;
    n = Number(t);
  } else return 0;
  const k = Math.round(n * 100);
  return Number.isFinite(k) ? noNegativeZero(k) : 0;
}

// A cloud VAT rate in basis points: absent, empty, not a number or negative
// is 2000; above 100 it is basis points already; otherwise a percentage.
export function vatBasisPoints(value: unknown): number {
  if (value == null || value === "") return 2000;
  let n: number;
  if (typeof value === "number") n = value;
  else if (typeof value === "string") n = Number(value.trim());
  else return 2000;
  if (!Number.isFinite(n) || n < 0) return 2000;
  return noNegativeZero(n > 100 ? Math.round(n) : Math.round(n * 100));
}

function isoAt(seconds: number | null | undefined, nowIso: string): string {
  if (!isNumber(seconds) || !Number.isFinite(seconds)) return nowIso;
  const d = new Date(seconds * 1000);
  return Number.isNaN(d.getTime()) ? nowIso : d.toISOString();
}

const inactive = (v: unknown) => v === false || v === 0;

export function localProductToFirestore(row: ProductListRow, now = new Date()): CloudProduct {
  const nowIso = now.toISOString();
  const stock = isNumber(row.total_stock) && Number.isFinite(row.total_stock) ? Math.max(0, row.total_stock) : 0;
  const off = inactive(row.is_active);
  return {
    id: row.id,
    name: row.name,
    barcode: row.barcode || row.code,
    price: kurusToTl(row.sale_price),
    costPrice: row.purchase_price == null ? 0 : kurusToTl(row.purchase_price),
    stock,
    category: row.category_name || "Genel",
    unit: row.unit_code || "Adet",
    minStock: isNumber(row.min_stock_level) ? row.min_stock_level : 5,
    vatRate: isNumber(row.vat_rate) ? Math.round(row.vat_rate / 100) : 20,
    imageUrl: null,
    isActive: !off,
    deletedAt: off ? nowIso : null,
    createdAt: isoAt(row.created_at, nowIso),
    updatedAt: isoAt(row.updated_at ?? row.created_at, nowIso),
  };
}

const orNull = (v: string | null | undefined) => (v == null || v === "" ? null : v);

// The account's last change is its change time, else its creation.
export function localCustomerToFirestore(row: AccountRow, now = new Date()): CloudCustomer {
  const nowIso = now.toISOString();
  const off = inactive(row.is_active);
  const out: Record<string, unknown> = { id: row.id, name: row.name };
  if (row.code) out.code = row.code;
  Object.assign(out, {
    accountType: row.account_type || "CUSTOMER",
    phone: orNull(row.phone),
    email: orNull(row.email),
    address: orNull(row.address),
    taxOffice: orNull(row.tax_office),
    taxNumber: orNull(row.tax_number),
    balance: kurusToTl(row.current_balance),
  });
  if (row.credit_limit != null) out.creditLimit = kurusToTl(row.credit_limit);
  Object.assign(out, {
    isActive: !off,
    deletedAt: off ? nowIso : null,
    createdAt: isoAt(row.created_at, nowIso),
    updatedAt: isoAt(row.updated_at ?? row.created_at, nowIso),
  });
  return out as unknown as CloudCustomer;
}

// A cloud time (ISO text, or milliseconds) in milliseconds; 0 when none.
export function cloudTimeMs(value: unknown): number {
  if (isNumber(value) && Number.isFinite(value)) return value;
  if (typeof value === "string" && value !== "") {
    const t = Date.parse(value);
    return Number.isNaN(t) ? 0 : t;
  }
  return 0;
}

// A record that exists, is not switched off and carries no deletion time.
export function isLiveRecord(r: unknown): r is CloudFields {
  if (r == null || typeof r !== "object" || Array.isArray(r)) return false;
  const f = r as CloudFields;
  return f.isActive !== false && (f.deletedAt == null || f.deletedAt === "");
}

// ---- checks before a cloud record reaches the core ----

export const MAX_NAME_LENGTH = 300;
export const MAX_CODE_LENGTH = 100;
export const MAX_TEXT_LENGTH = 1000;
// The largest amount the pages hand to the core: far beyond any shop's
// figures, and exact in a double.
export const MAX_KURUS = 1_000_000_000_000_00;

export type Checked<T> = { ok: true; value: T } | { ok: false; reason: string };

class Refusal extends Error {}

function refuse(reason: string): never {
  throw new Refusal(reason);
}

// A text field: absent or null gives null; a finite number is written out;
// anything else, or a text over the limit, is refused.
function textField(f: CloudFields, key: string, label: string, max: number): string | null {
  const v = f[key];
  if (v == null) return null;
  let t: string;
  if (typeof v === "string") t = v;
  else if (typeof v === "number" && Number.isFinite(v)) t = String(v);
  else refuse(`${label} metin değil`);
  if (t.length > max) refuse(`${label} çok uzun (${t.length} karakter, en çok ${max})`);
  return t;
}

// An amount in lira: absent or null gives null; a number or a numeric text
// gives whole kuruş; anything that is not a finite amount is refused.
function liraField(f: CloudFields, key: string, label: string): number | null {
  const v = f[key];
  if (v == null) return null;
  let n: number;
  if (typeof v === "number") n = v;
  else if (typeof v === "string") {
    if (v.length > 64) refuse(`${label} geçerli bir tutar değil`);
    const t = v.trim().replace(/\s+/g, "").replace(",", ".");
    n = t === "" ? 0 : Number(t);
  } else refuse(`${label} geçerli bir tutar değil`);
  if (!Number.isFinite(n)) refuse(`${label} geçerli bir tutar değil`);
  const k = noNegativeZero(Math.round(n * 100));
  if (Math.abs(k) > MAX_KURUS) refuse(`${label} izin verilen sınırın dışında`);
  return k;
}

function quantityField(f: CloudFields, key: string, label: string): number | null {
  const v = f[key];
  if (typeof v !== "number") return null;
  if (!Number.isFinite(v)) refuse(`${label} geçerli bir sayı değil`);
  if (Math.abs(v) > 1e12) refuse(`${label} izin verilen sınırın dışında`);
  return v;
}

function check<T>(make: () => T): Checked<T> {
  try {
    return { ok: true, value: make() };
  } catch (e) {
    if (e instanceof Refusal) return { ok: false, reason: e.message };
    throw e;
  }
}

// A short name for a refused record in a notice.
export function recordLabel(f: CloudFields): string {
  const pick = (v: unknown) => (typeof v === "string" || typeof v === "number" ? String(v) : "");
  const text = pick(f.name).trim() || pick(f.id).trim() || "adsız kayıt";
  return text.length > 40 ? `${text.slice(0, 40)}…` : text;
}

export interface CheckedProduct {
  id: string | null;
  name: string;
  code: string | null;
  barcode: string | null;
  priceKurus: number;
  // null when the record gives none (neither costPrice nor buyPrice).
  costKurus: number | null;
  vatBps: number;
  minStock: number | null;
  stock: number;
  updatedAtMs: number;
}

export function checkCloudProduct(f: CloudFields): Checked<CheckedProduct> {
  return check(() => {
    const id = textField(f, "id", "Kimlik", MAX_CODE_LENGTH);
    const name = textField(f, "name", "Ürün adı", MAX_NAME_LENGTH);
    if (name == null || name.trim() === "") refuse("Ürün adı eksik");
    const price = liraField(f, "price", "Satış fiyatı");
    if (price != null && price < 0) refuse("Satış fiyatı negatif olamaz");
    const cost = liraField(f, "costPrice", "Alış fiyatı") ?? liraField(f, "buyPrice", "Alış fiyatı");
    if (cost != null && cost < 0) refuse("Alış fiyatı negatif olamaz");
    const minStock = quantityField(f, "minStock", "Kritik stok");
    const stock = quantityField(f, "stock", "Stok");
    return {
      id: id === "" ? null : id,
      name,
      code: textField(f, "code", "Stok kodu", MAX_CODE_LENGTH),
      barcode: textField(f, "barcode", "Barkod", MAX_CODE_LENGTH),
      priceKurus: price ?? 0,
      costKurus: cost,
      vatBps: vatBasisPoints(f.vatRate),
      minStock: minStock != null && minStock >= 0 ? minStock : null,
      stock: stock ?? 0,
      updatedAtMs: cloudTimeMs(f.updatedAt),
    };
  });
}

export interface CheckedCustomer {
  id: string | null;
  name: string;
  code: string | null;
  supplier: boolean;
  taxOffice: string | null;
  taxNumber: string | null;
  phone: string | null;
  email: string | null;
  address: string | null;
  balanceKurus: number;
  // null when the record gives none.
  creditLimitKurus: number | null;
  updatedAtMs: number;
}

export function checkCloudCustomer(f: CloudFields): Checked<CheckedCustomer> {
  return check(() => {
    const id = textField(f, "id", "Kimlik", MAX_CODE_LENGTH);
    const name = textField(f, "name", "Cari adı", MAX_NAME_LENGTH);
    if (name == null || name.trim() === "") refuse("Cari adı eksik");
    const limit = liraField(f, "creditLimit", "Kredi limiti");
    const empty = (t: string | null) => (t === "" ? null : t);
    return {
      id: id === "" ? null : id,
      name,
      code: empty(textField(f, "code", "Cari kodu", MAX_CODE_LENGTH)),
      supplier: f.accountType === "SUPPLIER",
      taxOffice: empty(textField(f, "taxOffice", "Vergi dairesi", MAX_TEXT_LENGTH)),
      taxNumber: empty(textField(f, "taxNumber", "Vergi numarası", MAX_TEXT_LENGTH)),
      phone: empty(textField(f, "phone", "Telefon", MAX_TEXT_LENGTH)),
      email: empty(textField(f, "email", "E-posta", MAX_TEXT_LENGTH)),
      address: empty(textField(f, "address", "Adres", MAX_TEXT_LENGTH)),
      balanceKurus: liraField(f, "balance", "Bakiye") ?? 0,
      creditLimitKurus: limit == null ? null : Math.max(0, limit),
      updatedAtMs: cloudTimeMs(f.updatedAt),
    };
  });
}
