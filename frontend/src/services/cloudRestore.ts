// The way back from the cloud: the cloud data handed over by a sign-in, the
// check whether an account's cloud space holds data, and the import of cloud
// products and accounts into the local database through the core.
import { commands, errorText, isDesktopShell } from "../bridge";
import type { AccountRow, CreateAccountPayload, CreateProductPayload, ProductListRow } from "../bridge/types";
import { BUILT_IN_CLOUD } from "../config";
import { editedBarcodes } from "../lib/barcode";
import { foldKey } from "../lib/turkish";
import {
  type CheckedCustomer,
  type CheckedProduct,
  checkCloudCustomer,
  checkCloudProduct,
  type CloudFields,
  isLiveRecord,
  recordLabel,
} from "../lib/cloudRecords";
import { artifactCandidates, cloudAs, userPath } from "./cloudAccount";
import { clearDeleted, readDeleted } from "./deletedRecords";
import { addSignOutStep } from "./session";

// ---- cloud data held for the session ----

let sessionProducts: CloudFields[] = [];
let sessionCustomers: CloudFields[] = [];

export function setSessionData(products: unknown, customers: unknown = []): void {
  sessionProducts = Array.isArray(products) ? [...products] : [];
  sessionCustomers = Array.isArray(customers) ? [...customers] : [];
}

export function clearSessionData(): void {
  sessionProducts = [];
  sessionCustomers = [];
}

// Sign-out drops the session's cloud data and both deletion lists.
addSignOutStep(() => {
  clearSessionData();
  clearDeleted("product");
  clearDeleted("customer");
});

// ---- reading the cloud lists ----

async function fetchCloudList(kind: "products" | "customers", artifact: string, uid: string): Promise<CloudFields[]> {
  const { store } = await cloudAs(uid);
  for (const a of artifactCandidates(artifact)) {
    try {
      const records = await store.getCollection(userPath(a, uid, kind));
      if (records.length > 0) return records.map((r) => ({ ...r.data, id: r.id }));
    } catch (e) {
      console.warn(kind === "products" ? `Buluttan ürünler çekilemedi (${a}):` : `Buluttan cariler çekilemedi (${a}):`, e);
    }
  }
  return [];
}

export const fetchCloudProducts = (artifact: string, uid: string) => fetchCloudList("products", artifact, uid);
export const fetchCloudCustomers = (artifact: string, uid: string) => fetchCloudList("customers", artifact, uid);

// ---- the data check ----

export interface CloudDataCheck {
  hasData: boolean;
  productCount: number;
  customerCount: number;
  lastBackupAt: string | null;
  products: CloudFields[];
  customers: CloudFields[];
  reportedProductsCount: number;
  permissionBlocked: boolean;
}

const NO_DATA: CloudDataCheck = {
  hasData: false,
  productCount: 0,
  customerCount: 0,
  lastBackupAt: null,
  products: [],
  customers: [],
  reportedProductsCount: 0,
  permissionBlocked: false,
};

export async function checkCloudData(uid: string): Promise<CloudDataCheck> {
  try {
    const artifact = BUILT_IN_CLOUD.artifactDocId;
    let products = [...sessionProducts];
    let customers = [...sessionCustomers];
    let reported = 0;
    let lastBackupAt: string | null = null;
    const { store } = await cloudAs(uid);
    try {
      const user = await store.getDoc(userPath(artifact, uid));
      const count = user.data?.productsCount;
      if (typeof count === "number" && Number.isFinite(count)) reported = count;
    } catch (e) {
      console.warn("Kullanıcı ana dokümanı okunamadı:", e);
    }
    if (products.length === 0) {
      const [p, c] = await Promise.all([fetchCloudProducts(artifact, uid), fetchCloudCustomers(artifact, uid)]);
      if (p.length > 0) products = p;
      if (c.length > 0) customers = c;
    }
    if (products.length === 0) {
      try {
        const latest = await store.getDoc(userPath(artifact, uid, "master_backup", "latest"));
        const data = latest.data ?? {};
        if (typeof data.lastBackupAt === "string") lastBackupAt = data.lastBackupAt;
        if (typeof data.masterJsonString === "string") {
          try {
            const parsed = JSON.parse(data.masterJsonString) as CloudFields;
            if (Array.isArray(parsed.products)) products = parsed.products;
            if (Array.isArray(parsed.customers)) customers = parsed.customers;
          } catch {
            // An unreadable copy counts as none.
          }
        }
      } catch (e) {
        console.warn("Master backup kontrolü sessiz geçildi:", e);
      }
    }
    products = products.filter(isLiveRecord);
    customers = customers.filter(isLiveRecord);
    const blocked = products.length === 0 && reported > 0;
    return {
      hasData: products.length > 0 || customers.length > 0,
      productCount: products.length > 0 ? products.length : reported,
      customerCount: customers.length,
      lastBackupAt,
      products,
      customers,
      reportedProductsCount: reported,
      permissionBlocked: blocked,
    };
  } catch (e) {
    console.error("Bulut veri kontrolü hatası:", e);
    return { ...NO_DATA, products: [], customers: [] };
  }
}

// ---- the import ----

export type ImportProgress = (message: string, percent: number) => void;

// A cloud record that did not reach the local database, and why.
export interface RefusedRecord {
  kind: "product" | "customer";
  label: string;
  reason: string;
}

export interface ImportResult {
  success: true;
  importedProducts: number;
  importedCustomers: number;
  refused: RefusedRecord[];
}

const DEFAULT_CREDIT_LIMIT = 1_000_000;

const trimmed = (t: string | null) => (t == null ? "" : t.trim());
// Names are matched as searches are: i, ı, İ and I one letter.
const lower = (t: string) => foldKey(t.trim());

// The records that may be imported: live, named, not deleted here, and with
// values the local database can hold.
function keep<T>(
  kind: RefusedRecord["kind"],
  records: readonly unknown[],
  deleted: ReadonlySet<string>,
  checkOne: (f: CloudFields) => { ok: true; value: T } | { ok: false; reason: string },
  refused: RefusedRecord[],
): T[] {
  const out: T[] = [];
  for (const r of records) {
    if (!isLiveRecord(r)) continue;
    if (r.name == null || r.name === "") continue;
    if (r.id != null && deleted.has(String(r.id))) continue;
    const checked = checkOne(r);
    if (checked.ok) out.push(checked.value);
    else refused.push({ kind, label: recordLabel(r), reason: checked.reason });
  }
  return out;
}

async function updateProducts(products: CheckedProduct[], refused: RefusedRecord[]): Promise<CheckedProduct[]> {
  let local: ProductListRow[];
  try {
    local = await commands.erpListProducts({ includeInactive: true });
  } catch (e) {
    console.warn("Yerel ürün kontrolü hatası:", e);
    return products;
  }
  const byId = new Map<string, ProductListRow>();
  const byBarcode = new Map<string, ProductListRow>();
  const byName = new Map<string, ProductListRow>();
  for (const p of local) {
    byId.set(String(p.id), p);
    if (p.barcode && p.barcode.trim()) byBarcode.set(p.barcode.trim(), p);
    if (p.name && p.name.trim()) byName.set(lower(p.name), p);
  }
  const fresh: CheckedProduct[] = [];
  for (const c of products) {
    const match =
      (c.id != null ? byId.get(c.id) : undefined) ??
      (trimmed(c.barcode) ? byBarcode.get(trimmed(c.barcode)) : undefined) ??
      byName.get(lower(c.name));
    if (!match) {
      fresh.push(c);
      continue;
    }
    const localMs = (match.updated_at ?? match.created_at ?? 0) * 1000;
    if (!(c.updatedAtMs > localMs)) continue;
    const purchase = c.costKurus != null && c.costKurus > 0 ? c.costKurus : (match.purchase_price ?? 0);
    const name = c.name || match.name;
    if (
      c.priceKurus === match.sale_price &&
      name === match.name &&
      c.vatBps === match.vat_rate &&
      purchase === (match.purchase_price ?? 0)
    ) {
      continue;
    }
    try {
      // The product's other barcodes stay: only the one the list shows gives
      // way to the cloud's.
      const stored = await commands.erpListProductBarcodes(match.id);
      const shown = match.barcode ?? "";
      const barcodes = editedBarcodes(stored, shown, trimmed(c.barcode) || shown);
      await commands.erpUpdateProduct({
        id: match.id,
        product_type: match.product_type || "TICARI_MAL",
        code: match.code,
        name,
        category_id: match.category_id ?? null,
        brand_id: match.brand_id ?? null,
        unit_id: match.unit_id || "unit-adet",
        vat_rate: c.vatBps,
        purchase_price: purchase,
        sale_price: c.priceKurus,
        min_stock_level: c.minStock ?? match.min_stock_level ?? 5,
        barcodes,
      });
    } catch (e) {
      console.warn(`Ürün güncelleme hatası (${c.name}):`, e);
      refused.push({ kind: "product", label: recordLabel({ name: c.name }), reason: errorText(e) });
    }
  }
  return fresh;
}

async function updateCustomers(customers: CheckedCustomer[], refused: RefusedRecord[]): Promise<CheckedCustomer[]> {
  let local: AccountRow[];
  try {
    local = await commands.erpListAccounts(null, true);
  } catch (e) {
    console.warn("Yerel cari kontrolü hatası:", e);
    return customers;
  }
  const byId = new Map<string, AccountRow>();
  const byName = new Map<string, AccountRow>();
  for (const a of local) {
    byId.set(String(a.id), a);
    if (a.name && a.name.trim()) byName.set(lower(a.name), a);
  }
  const fresh: CheckedCustomer[] = [];
  for (const c of customers) {
    const match = (c.id != null ? byId.get(c.id) : undefined) ?? byName.get(lower(c.name));
    if (!match) {
      fresh.push(c);
      continue;
    }
    // The account's last change, not its creation: a newer local edit stays.
    const localMs = (match.updated_at ?? match.created_at ?? 0) * 1000;
    if (!(c.updatedAtMs > localMs)) continue;
    try {
      await commands.erpUpdateAccount({
        id: match.id,
        code: match.code,
        account_type: match.account_type || (c.supplier ? "SUPPLIER" : "CUSTOMER"),
        name: c.name || match.name,
        tax_office: c.taxOffice ?? match.tax_office ?? null,
        tax_number: c.taxNumber ?? match.tax_number ?? null,
        phone: c.phone ?? match.phone ?? null,
        email: c.email ?? match.email ?? null,
        address: c.address ?? match.address ?? null,
        credit_limit: c.creditLimitKurus ?? match.credit_limit ?? DEFAULT_CREDIT_LIMIT,
      });
    } catch (e) {
      console.warn(`Cari güncelleme hatası (${c.name}):`, e);
      refused.push({ kind: "customer", label: recordLabel({ name: c.name }), reason: errorText(e) });
    }
  }
  return fresh;
}

export function newProductPayload(c: CheckedProduct, index: number, nowMs = Date.now()): CreateProductPayload {
  const barcode = trimmed(c.barcode);
  const payload: CreateProductPayload = {
    product_type: "TICARI_MAL",
    code: c.code || (barcode ? `URN-${barcode}` : `URN-${nowMs % 100000}-${index + 1}`),
    name: c.name,
    category_id: null,
    brand_id: null,
    unit_id: "unit-adet",
    vat_rate: c.vatBps,
    purchase_price: Math.max(0, c.costKurus ?? 0),
    sale_price: Math.max(0, c.priceKurus),
    min_stock_level: c.minStock ?? 5,
    barcodes: barcode ? [barcode] : [],
    initial_stock: c.stock,
  };
  return c.id != null ? { id: c.id, ...payload } : payload;
}

export function newAccountPayload(c: CheckedCustomer, index: number, nowMs = Date.now()): CreateAccountPayload {
  const payload: CreateAccountPayload = {
    account_type: c.supplier ? "SUPPLIER" : "CUSTOMER",
    code: c.code || `CAR-${nowMs % 100000}-${index + 1}-${100 + Math.floor(Math.random() * 900)}`,
    name: c.name,
    tax_office: c.taxOffice,
    tax_number: c.taxNumber,
    phone: c.phone,
    email: c.email,
    address: c.address,
    credit_limit: c.creditLimitKurus ?? DEFAULT_CREDIT_LIMIT,
    initial_balance: c.balanceKurus,
  };
  return c.id != null ? { id: c.id, ...payload } : payload;
}

export async function importDataToSQLite(
  products: readonly unknown[],
  customers: readonly unknown[],
  progress?: ImportProgress,
): Promise<ImportResult> {
  const report = (m: string, p: number) => {
    try {
      progress?.(m, p);
    } catch {
      // A display that fails does not stop the import.
    }
  };
  const refused: RefusedRecord[] = [];
  report("Ürünler hazırlanıyor...", 10);
  const deletedProducts = new Set(readDeleted("product").map((e) => e.id));
  const deletedCustomers = new Set(readDeleted("customer").map((e) => e.id));
  const keptProducts = keep("product", products, deletedProducts, checkCloudProduct, refused);
  const keptCustomers = keep("customer", customers, deletedCustomers, checkCloudCustomer, refused);
  const shell = isDesktopShell();

  const newProducts = shell ? await updateProducts(keptProducts, refused) : keptProducts;
  let importedProducts = 0;
  if (newProducts.length > 0) {
    const now = Date.now();
    const payloads = newProducts.map((c, i) => newProductPayload(c, i, now));
    report(`${payloads.length} adet yeni ürün SQLite kasasına aktarılıyor...`, 35);
    if (shell) {
      try {
        const result = await commands.erpBulkCreateProducts(payloads);
        importedProducts = typeof result?.success_count === "number" ? result.success_count : 0;
        // The core's refused rows come as data: their place among the rows sent and the reason.
        for (const r of result?.refused ?? []) {
          const source = newProducts[r.row - 1];
          refused.push({ kind: "product", label: recordLabel({ name: source?.name ?? "" }), reason: r.text });
        }
      } catch (e) {
        console.error("Ürün toplu aktarım hatası:", e);
      }
    } else {
      importedProducts = payloads.length;
    }
  }

  report("Müşteri ve cari hesaplar aktarılıyor...", 70);
  const newCustomers = shell ? await updateCustomers(keptCustomers, refused) : keptCustomers;
  let importedCustomers = 0;
  const now = Date.now();
  for (const [i, c] of newCustomers.entries()) {
    if (!shell) {
      importedCustomers++;
      continue;
    }
    try {
      await commands.erpCreateAccount(newAccountPayload(c, i, now));
      importedCustomers++;
    } catch (e) {
      console.warn(`Cari eklenemedi (${c.name}):`, e);
      refused.push({ kind: "customer", label: recordLabel({ name: c.name }), reason: errorText(e) });
    }
  }
  report("Senkronizasyon tamamlandı! Kasa açılıyor...", 100);
  return { success: true, importedProducts, importedCustomers, refused };
}

// The notices of the records an import refused: one for each of the first
// few, then one that counts the rest.
export const REFUSED_NOTICE_LIMIT = 5;

export function refusedNotices(refused: readonly RefusedRecord[]): { title: string; message: string }[] {
  const shown = refused.slice(0, REFUSED_NOTICE_LIMIT).map((r) => ({
    title: r.kind === "product" ? "Ürün Aktarılmadı" : "Cari Aktarılmadı",
    message: `${r.label}: ${r.reason}`,
  }));
  if (refused.length > REFUSED_NOTICE_LIMIT) {
    shown.push({
      title: "Aktarılmayan Kayıtlar",
      message: `${refused.length - REFUSED_NOTICE_LIMIT} bulut kaydı daha geçersiz değerler içerdiği için aktarılmadı.`,
    });
  }
  return shown;
}

export const CloudRestore = {
  setSessionData,
  clearSessionData,
  checkCloudData,
  importDataToSQLite,
  fetchCloudProducts,
  fetchCloudCustomers,
};
