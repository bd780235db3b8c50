// The cloud backup: the active catalog and current accounts sent to the
// maker's backup endpoint (or, when it cannot be reached, written into the
// account's cloud space directly), the deletions passed on, records new on the
// web side brought back, on a timer and by hand.
import { commands, isDesktopShell } from "../bridge";
import { errorCode, errorMessage, isPermissionError } from "../cloud";
import { SYNC_ENDPOINT_HOSTS } from "../config";
import {
  type CloudCustomer,
  type CloudFields,
  type CloudProduct,
  localCustomerToFirestore,
  localProductToFirestore,
} from "../lib/cloudRecords";
import { artifactCandidates, cloudAs, userPath } from "./cloudAccount";
import { loadConfig, saveConfig } from "./cloudConfig";
import { importDataToSQLite, fetchCloudCustomers, fetchCloudProducts } from "./cloudRestore";
import { clearDeleted, readDeleted } from "./deletedRecords";
import { KEYS } from "./keys";
import { addSignOutStep, getCurrentSession, saveSession } from "./session";
import { isPlainObject, readJson, writeJson } from "./storage";

export { loadConfig, saveConfig };

export const RETAIL_ACCOUNT_ID = "acc-retail-generic";

// ---- state ----

export interface CloudSyncState {
  isConfigured: boolean;
  isSyncing: boolean;
  lastSyncTimestamp: number | null;
  syncIntervalMinutes: number;
  autoSyncEnabled: boolean;
  lastError: string | null;
  pendingChangesCount: number;
}

const DEFAULT_STATE: Readonly<CloudSyncState> = Object.freeze({
  isConfigured: true,
  isSyncing: false,
  lastSyncTimestamp: null,
  syncIntervalMinutes: 120,
  autoSyncEnabled: true,
  lastError: null,
  pendingChangesCount: 0,
});

export function loadState(): CloudSyncState {
  const stored = readJson(KEYS.cloudSyncState);
  return isPlainObject(stored) ? { ...DEFAULT_STATE, ...(stored as Partial<CloudSyncState>) } : { ...DEFAULT_STATE };
}

export function saveState(patch: Partial<CloudSyncState>): void {
  writeJson(KEYS.cloudSyncState, { ...loadState(), ...patch });
}

// A backup cut short by closing the program must not keep the backup button
// disabled: the main window clears the flag when it starts.
export function clearInterruptedBackup(): void {
  if (loadState().isSyncing) saveState({ isSyncing: false });
}

// ---- the master backup ----

export interface MasterBackup {
  profile: { storeName: string };
  products: CloudProduct[];
  customers: CloudCustomer[];
  sales: never[];
  expenses: never[];
  incomes: never[];
  lastBackupAt: string;
  appVersion: string;
}

export function buildMasterJsonPayload(
  storeName: string | undefined,
  products: CloudProduct[],
  customers: CloudCustomer[],
  now = new Date(),
): MasterBackup {
  return {
    profile: { storeName: storeName || "Pelvaro Mağaza" },
    products,
    customers,
    sales: [],
    expenses: [],
    incomes: [],
    lastBackupAt: now.toISOString(),
    appVersion: "1.0.0-desktop",
  };
}

export async function buildLocalMasterBackup(): Promise<MasterBackup> {
  const now = new Date();
  let products: CloudProduct[] = [];
  let customers: CloudCustomer[] = [];
  if (isDesktopShell()) {
    try {
      products = (await commands.erpListProducts({ includeInactive: false })).map((r) => localProductToFirestore(r, now));
    } catch (e) {
      console.warn("Ürünler çekilemedi:", e);
    }
    try {
      customers = (await commands.erpListAccounts(null, false))
        .filter((a) => a.id !== RETAIL_ACCOUNT_ID)
        .map((a) => localCustomerToFirestore(a, now));
    } catch (e) {
      console.warn("Cariler çekilemedi:", e);
    }
  }
  return buildMasterJsonPayload(getCurrentSession()?.storeName, products, customers, now);
}

// ---- the push ----

export interface PushAnswer {
  newFromCloud?: { products?: unknown; customers?: unknown };
  deletedOnCloud?: { productIds?: unknown; customerIds?: unknown };
}

const UNAUTHORIZED_TEXT = "Yetkisiz erişim: Terminal anahtarı eşleşmedi.";
const BATCH_LIMIT = 400;
const MASTER_DOC_LIMIT = 850_000;
const META_DOC_LIMIT = 800_000;

class PushRefused extends Error {}

// The key digest to present: 64 hexadecimal digits, lower-cased; else none.
export function keyHashes(hash: string | undefined | null): string[] {
  const h = (hash ?? "").trim().toLowerCase();
  return /^[0-9a-f]{64}$/.test(h) ? [h] : [];
}

async function postBackup(url: string, body: string, idToken: string | null): Promise<Response> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (idToken) headers.Authorization = `Bearer ${idToken}`;
  return fetch(url, { method: "POST", headers, body });
}

async function readAnswer(res: Response): Promise<CloudFields> {
  try {
    const v: unknown = await res.json();
    return isPlainObject(v) ? v : {};
  } catch {
    return {};
  }
}

export async function syncMasterBackup(
  uid: string,
  keyHash: string | undefined,
  master: MasterBackup,
  deletedProductIds: string[],
  deletedCustomerIds: string[],
  artifact: string,
): Promise<PushAnswer> {
  try {
    const hashes = keyHashes(keyHash);
    let refusal: string | null = null;
    if (hashes.length > 0) {
      let idToken: string | null = null;
      try {
        idToken = await (await cloudAs(uid)).auth.idToken();
      } catch {
        // The endpoint decides on the key digest alone then.
      }
      for (const host of SYNC_ENDPOINT_HOSTS) {
        for (const h of hashes) {
          const body = JSON.stringify({ uid, keyHash: h, masterData: master, deletedProductIds, deletedCustomerIds });
          let res: Response;
          try {
            res = await postBackup(`${host}/api/sync`, body, idToken);
          } catch {
            continue;
          }
          if (res.status >= 200 && res.status < 300) {
            const answer = await readAnswer(res);
            return {
              newFromCloud: isPlainObject(answer.newFromCloud) ? answer.newFromCloud : undefined,
              deletedOnCloud: isPlainObject(answer.deletedOnCloud) ? answer.deletedOnCloud : undefined,
            };
          }
          if (res.status === 401) {
            const answer = await readAnswer(res);
            refusal = typeof answer.error === "string" && answer.error !== "" ? answer.error : UNAUTHORIZED_TEXT;
          }
        }
      }
    }
    if (refusal !== null) throw new PushRefused(refusal);
  } catch (e) {
    if (e instanceof PushRefused) throw e;
    console.warn("Serverless sync çağrısı başarısız, doğrudan Firestore yazımına geçiliyor:", e);
  }
  await directWrite(artifact, uid, master, deletedProductIds, deletedCustomerIds);
  return {};
}

function slices<T>(list: readonly T[], size = BATCH_LIMIT): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
  return out;
}

// The copy written into the account's cloud space by this device itself.
export async function directWrite(
  artifact: string,
  uid: string,
  master: MasterBackup,
  deletedProductIds: string[],
  deletedCustomerIds: string[],
): Promise<void> {
  try {
    const { store } = await cloudAs(uid);
    const text = JSON.stringify(master);
    const counts = { productsCount: master.products.length, customersCount: master.customers.length };
    try {
      await store.setDoc(
        userPath(artifact, uid, "master_backup", "latest"),
        {
          lastBackupAt: master.lastBackupAt,
          appVersion: master.appVersion,
          ...counts,
          ...(text.length < MASTER_DOC_LIMIT ? { masterJsonString: text } : {}),
        },
        { merge: true },
      );
    } catch (e) {
      console.warn("master_backup/latest yazım uyarısı (alt koleksiyon senkronizasyonu devam ediyor):", e);
    }
    if (text.length < META_DOC_LIMIT) {
      try {
        await store.setDoc(
          userPath(artifact, uid, "sync_meta", "master_json_doc"),
          {
            products: master.products,
            customers: master.customers,
            meta: { lastSyncedAt: master.lastBackupAt, versionTag: `v_desktop_${Date.now()}`, source: "desktop" },
          },
          { merge: true },
        );
      } catch (e) {
        console.warn("master_json_doc önbellek güncelleme uyarısı:", e);
      }
    }
    const writeKind = async (
      kind: "products" | "customers",
      deleted: string[],
      records: readonly { id: string }[],
      warning: string,
    ) => {
      try {
        for (const ids of slices(deleted.filter((id) => id !== ""))) {
          if (ids.length === 0) continue;
          await store.commitBatch(ids.map((id) => ({ kind: "delete" as const, path: userPath(artifact, uid, kind, id) })));
        }
      } catch (e) {
        console.warn(warning, e);
      }
      for (const part of slices(records.filter((r) => r.id))) {
        await store.commitBatch(
          part.map((r) => ({
            kind: "set" as const,
            path: userPath(artifact, uid, kind, r.id),
            data: r as unknown as CloudFields,
            merge: true,
          })),
        );
      }
    };
    await writeKind("products", deletedProductIds, master.products, "Silinen ürünleri Firestore koleksiyonundan temizleme uyarısı:");
    await writeKind("customers", deletedCustomerIds, master.customers, "Silinen carileri Firestore koleksiyonundan temizleme uyarısı:");
    try {
      await store.setDoc(
        userPath(artifact, uid),
        { ...counts, lastBackupAt: master.lastBackupAt, lastActiveAt: new Date().toISOString() },
        { merge: true },
      );
    } catch {
      // The counts are a convenience of the web side.
    }
  } catch (e) {
    console.error("Firebase yedekleme hatası:", errorCode(e) || errorMessage(e));
    if (isPermissionError(e)) throw new Error("Bulut yedekleme yetkisi reddedildi. Lütfen hesabınızla yeniden giriş yapın.");
    throw new Error(`Firebase bağlantı hatası: ${errorMessage(e)}`);
  }
}

// ---- the backup ----

export interface BackupAnswer {
  success: boolean;
  message: string;
}

const isOnlineUid = (uid: string | undefined | null): uid is string =>
  !!uid && uid !== "default-owner" && !uid.startsWith("local_");

const idList = (v: unknown): string[] =>
  Array.isArray(v) ? v.filter((x) => typeof x === "string" || typeof x === "number").map(String) : [];

// The account's profile, for a newer key digest: the first artifact with a
// profile document decides, else the first with a user document (which
// carries none).
async function refreshKeyHash(artifact: string, uid: string): Promise<void> {
  const { store } = await cloudAs(uid);
  for (const a of artifactCandidates(artifact)) {
    try {
      const profile = await store.getDoc(userPath(a, uid, "profile", "user_doc"));
      if (profile.exists) {
        const [hash] = keyHashes(typeof profile.data?.terminalKeyHash === "string" ? profile.data.terminalKeyHash : "");
        const session = getCurrentSession();
        if (hash && session && session.uid === uid && session.terminalKeyHash !== hash) {
          saveSession({ ...session, terminalKeyHash: hash });
        }
        return;
      }
      if ((await store.getDoc(userPath(a, uid))).exists) return;
    } catch {
      // The next artifact is tried.
    }
  }
}

// Why no backup can run now, in words, or null when one can: a cloud
// project must be configured and the session must be an online account's.
export function backupBlocker(): string | null {
  if (!loadConfig().projectId) return "Firebase yapılandırması (Project ID) henüz tanımlanmadı.";
  if (!isOnlineUid(getCurrentSession()?.uid)) return "Bulut yedekleme için çevrimiçi bir hesapla oturum açılmalıdır.";
  return null;
}

export async function backupToCloud(): Promise<BackupAnswer> {
  const blocker = backupBlocker();
  if (blocker !== null) return { success: false, message: blocker };
  const config = loadConfig();
  const uid = getCurrentSession()!.uid;
  const artifact = config.artifactDocId;
  saveState({ isSyncing: true, lastError: null });
  try {
    try {
      await refreshKeyHash(artifact, uid);
    } catch {
      // The stored digest stands.
    }
    const master = await buildLocalMasterBackup();
    const sentProducts = readDeleted("product").map((e) => e.id);
    const sentCustomers = readDeleted("customer").map((e) => e.id);

    if (
      master.products.length === 0 &&
      master.customers.length === 0 &&
      sentProducts.length === 0 &&
      sentCustomers.length === 0
    ) {
      const [products, customers] = await Promise.all([
        fetchCloudProducts(artifact, uid).catch(() => []),
        fetchCloudCustomers(artifact, uid).catch(() => []),
      ]);
      if (products.length > 0 || customers.length > 0) {
        const r = await importDataToSQLite(products, customers);
        saveState({ isSyncing: false, lastSyncTimestamp: Date.now(), lastError: null });
        return {
          success: true,
          message: `Yerel kasa boş olduğu için buluttaki mevcut veriler korundu ve ${r.importedProducts} ürün, ${r.importedCustomers} cari kasaya aktarıldı.`,
        };
      }
    }

    const keyHash = getCurrentSession()?.terminalKeyHash;
    const answer = await syncMasterBackup(uid, keyHash, master, sentProducts, sentCustomers, artifact);

    let suffix = "";
    const incoming = answer.newFromCloud;
    const incomingProducts = Array.isArray(incoming?.products) ? incoming.products : [];
    const incomingCustomers = Array.isArray(incoming?.customers) ? incoming.customers : [];
    if (incomingProducts.length > 0 || incomingCustomers.length > 0) {
      try {
        const r = await importDataToSQLite(incomingProducts, incomingCustomers);
        if (r.importedProducts > 0 || r.importedCustomers > 0) {
          suffix = ` (Web'den ${r.importedProducts} yeni ürün, ${r.importedCustomers} yeni cari masaüstüne çekildi)`;
        }
      } catch (e) {
        console.warn("Web verilerini masaüstüne aktarma uyarısı:", e);
      }
    }

    if (answer.deletedOnCloud && isDesktopShell()) {
      for (const id of idList(answer.deletedOnCloud.productIds)) {
        try {
          await commands.erpDeleteProduct(id);
        } catch {
          // Gone already, or kept by the core.
        }
      }
      for (const id of idList(answer.deletedOnCloud.customerIds)) {
        try {
          await commands.erpDeleteAccount(id);
        } catch {
          // Gone already, or kept by the core.
        }
      }
    }

    // Only what this backup sent leaves the lists; deletions recorded while
    // it ran go with the next one.
    if (sentProducts.length > 0) clearDeleted("product", sentProducts);
    if (sentCustomers.length > 0) clearDeleted("customer", sentCustomers);

    saveState({ isSyncing: false, lastSyncTimestamp: Date.now(), lastError: null });
    return {
      success: true,
      message: `Buluta yedeklendi: ${master.products.length} ürün, ${master.customers.length} cari hesap.${suffix}`,
    };
  } catch (e) {
    const text = errorMessage(e) || "Bilinmeyen hata";
    saveState({ isSyncing: false, lastError: text });
    return { success: false, message: `Yedekleme başarısız: ${text}` };
  }
}

// ---- the timer ----

let timer: ReturnType<typeof setInterval> | null = null;

export function timerPeriodMinutes(state: Pick<CloudSyncState, "autoSyncEnabled" | "syncIntervalMinutes">): number | null {
  if (state.autoSyncEnabled === false) return null;
  const minutes = Number(state.syncIntervalMinutes);
  if (!Number.isFinite(minutes) || minutes <= 0) return null;
  return Math.max(10, minutes);
}

export function stopPeriodicSync(): void {
  if (timer !== null) clearInterval(timer);
  timer = null;
}

export function startPeriodicSync(report?: (message: string) => void): void {
  stopPeriodicSync();
  const uid = getCurrentSession()?.uid;
  if (!isOnlineUid(uid)) return;
  const minutes = timerPeriodMinutes(loadState());
  if (minutes === null) return;
  timer = setInterval(() => {
    const current = getCurrentSession()?.uid;
    if (!current || current.startsWith("local_")) return;
    void backupToCloud().then((a) => report?.(a.message));
  }, minutes * 60_000);
}

addSignOutStep(stopPeriodicSync);

export const CloudBackup = {
  loadConfig,
  saveConfig,
  loadState,
  saveState,
  buildLocalMasterBackup,
  backupToCloud,
  startPeriodicSync,
  stopPeriodicSync,
};
