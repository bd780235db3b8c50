// Device sign-in through the maker's web sign-in page (the whole exchange is
// told in src/cloud/firestore.rules). The desktop trusts no field of the
// shared session document for who signed in: the approval must carry the
// proof that only the page which received this attempt's proof secret can
// make, and the account comes from signing in with the token sealed to that
// secret. The document is consumed once.
import { commands, isDesktopShell } from "../bridge";
import { cloud, type CloudData, type CloudDoc, errorMessage, isPermissionError } from "../cloud";
import { clientProof, openSealedToken, randomHex, sameText } from "../cloud/deviceLink";
import { BUILT_IN_CLOUD, DEVICE_SIGN_IN_URL, FALLBACK_ACCOUNT_EMAIL } from "../config";
import { userPath } from "./cloudAccount";
import { clearSessionData, setSessionData } from "./cloudRestore";
import { type AskOwnerChange, bindTenant, saveSession, type SessionRecord, tenantAccountOf } from "./session";
import { storageFailureText } from "./storage";

export const SIGN_IN_TTL_MS = 600_000;

export const TEXTS = {
  proofMismatch: "Kriptografik cihaz kanıtı eşleşmedi! Güvenlik nedeniyle oturum reddedildi.",
  proofMissing: "Cihaz doğrulama imzası eksik veya eşleşmedi! Güvenlik nedeniyle oturum reddedildi.",
  noPendingKey: "Aktif cihaz doğrulama anahtarı bulunamadı. Lütfen yeniden giriş başlatın.",
  expired: "Bağlantının 10 dakikalık süresi dolmuş. Lütfen yeniden giriş yapın.",
  replayed: "Bu giriş onayı daha önce kullanılmış. Güvenlik nedeniyle oturum reddedildi.",
  notConsumed: "Giriş onayı tamamlanamadı. Lütfen yeniden giriş başlatın.",
  subscriptionPermission:
    "Firestore İzin Hatası: Oturum doğrulama belgesine erişilemedi. Lütfen yeni bir giriş başlatın.",
  failed: "Yetki doğrulaması başarısız oldu.",
} as const;

interface PendingSignIn {
  sessionId: string;
  clientSecret: string;
  proofSecret: string;
  expiresAt: number;
}

// The latest attempt, in memory only; a new attempt replaces it.
let pending: PendingSignIn | null = null;

const sessionPath = (id: string) => ["device_sessions", id];

export interface DeviceSession {
  sessionId: string;
  authUrl: string;
  expiresAt: number;
}

export async function createDeviceSession(): Promise<DeviceSession> {
  const clientSecret = randomHex(16);
  const proofSecret = randomHex(16);
  const sessionId = `pv_${randomHex(16)}`;
  const now = Date.now();
  const expiresAt = now + SIGN_IN_TTL_MS;
  pending = { sessionId, clientSecret, proofSecret, expiresAt };
  const { store } = await cloud();
  try {
    await store.setDoc(sessionPath(sessionId), {
      sessionId,
      clientSecret,
      status: "pending",
      createdAt: new Date(now).toISOString(),
      expiresAt,
      ttl: store.timestamp(expiresAt),
      platform: (typeof navigator !== "undefined" && navigator.platform) || "desktop-windows",
      appVersion: "1.0.0",
    });
  } catch (e) {
    // Without permission to create it, the web page creates the document.
    if (!isPermissionError(e)) throw e;
  }
  const authUrl = `${DEVICE_SIGN_IN_URL}?session=${encodeURIComponent(sessionId)}&expires=${expiresAt}#c=${proofSecret}`;
  return { sessionId, authUrl, expiresAt };
}

export async function openDefaultBrowser(url: string): Promise<void> {
  if (isDesktopShell()) {
    try {
      await commands.openInBrowser(url);
      return;
    } catch (e) {
      console.warn("Tarayıcı açılamadı:", e);
    }
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

const text = (v: unknown, max = 300): string => (typeof v === "string" ? v.slice(0, max).trim() : "");

function keyHash(v: unknown): string | undefined {
  const h = typeof v === "string" ? v.trim().toLowerCase() : "";
  return /^[0-9a-f]{64}$/.test(h) ? h : undefined;
}

async function readProfile(uid: string): Promise<CloudData> {
  try {
    const { store } = await cloud();
    const doc = await store.getDoc(userPath(BUILT_IN_CLOUD.artifactDocId, uid, "profile", "user_doc"));
    return doc.data ?? {};
  } catch (e) {
    console.warn("Profil belgesi okunamadı:", e);
    return {};
  }
}

// Marks the approval used, once; a document that is not (or no longer) an
// approval of this account is a replay.
async function consume(sessionId: string, uid: string): Promise<void> {
  const { store } = await cloud();
  let replayed = false;
  try {
    await store.transact(sessionPath(sessionId), (current) => {
      if (!current || current.status !== "authorized" || current.uid !== uid || current.consumedAt != null) {
        replayed = true;
        throw new Error(TEXTS.replayed);
      }
      return { status: "consumed", consumedAt: new Date().toISOString() };
    });
    return;
  } catch (e) {
    if (replayed) throw new Error(TEXTS.replayed);
    console.warn("Oturum belgesi tüketilemedi, siliniyor:", errorMessage(e));
  }
  try {
    await store.deleteDoc(sessionPath(sessionId));
  } catch (e) {
    console.warn("Oturum belgesi silinemedi:", errorMessage(e));
    throw new Error(TEXTS.notConsumed);
  }
}

async function signOutQuietly(): Promise<void> {
  try {
    await (await cloud()).auth.signOut();
  } catch {
    // Nothing was signed in.
  }
}

// The checks and steps of one approval of the pending attempt.
async function authorize(attempt: PendingSignIn, d: CloudData, ask: AskOwnerChange): Promise<SessionRecord> {
  const docUid = d.uid as string;
  if (d.consumedAt != null || d.status === "consumed") throw new Error(TEXTS.replayed);
  if (!attempt.proofSecret) throw new Error(TEXTS.noPendingKey);
  if (typeof d.clientProof !== "string" || d.clientProof === "") throw new Error(TEXTS.proofMissing);
  const expected = await clientProof(attempt.proofSecret, attempt.sessionId, docUid);
  if (!sameText(d.clientProof.toLowerCase(), expected)) throw new Error(TEXTS.proofMismatch);
  const now = Date.now();
  if (typeof d.expiresAt !== "number" || d.expiresAt < now || attempt.expiresAt < now) throw new Error(TEXTS.expired);

  // Accepted for this attempt, once.
  if (pending?.sessionId === attempt.sessionId) pending = null;

  const token =
    typeof d.sealedToken === "string"
      ? await openSealedToken(d.sealedToken, attempt.proofSecret, attempt.sessionId, docUid)
      : null;
  if (!token) throw new Error(TEXTS.proofMismatch);
  const { auth } = await cloud();
  let uid: string;
  try {
    uid = await auth.signInWithToken(token);
  } catch (e) {
    throw new Error(errorMessage(e) || TEXTS.failed);
  }
  if (uid !== docUid) {
    await signOutQuietly();
    throw new Error(TEXTS.proofMismatch);
  }
  try {
    await consume(attempt.sessionId, uid);
  } catch (e) {
    await signOutQuietly();
    throw e;
  }

  const profile = await readProfile(uid);
  const storeName = text(profile.storeName) || text(profile.companyTitle) || text(d.storeName) || "Pelvaro Mağaza";
  const session: SessionRecord = {
    uid,
    email: text(profile.email) || text(d.email) || FALLBACK_ACCOUNT_EMAIL,
    displayName: text(profile.displayName) || text(d.displayName) || storeName,
    storeName,
    loginMethod: d.authMethod === "email" ? "email" : "google",
    createdAt: new Date().toISOString(),
  };
  const hash = keyHash(d.terminalKeyHash) ?? keyHash(profile.terminalKeyHash);
  if (hash) session.terminalKeyHash = hash;
  // The local database must belong to this account before anything of the
  // account reaches it: another account's data are emptied only when the
  // user says so, and a refused binding ends the sign-in with its text, with
  // nothing saved, imported or backed up.
  try {
    await bindTenant(tenantAccountOf(session), ask);
  } catch (e) {
    await signOutQuietly();
    throw new Error(errorMessage(e) || TEXTS.failed);
  }
  clearSessionData();
  if (Array.isArray(d.products) && d.products.length > 0) setSessionData(d.products, d.customers);
  const saved = saveSession(session);
  if (!saved.ok) throw new Error(storageFailureText(saved.error));
  return session;
}

export function listenToSession(
  sessionId: string,
  onAuthorized: (session: SessionRecord) => void,
  onError: (e: Error) => void,
  askOwnerChange: AskOwnerChange,
): () => void {
  let ended = false;
  let busy = false;
  let stop: (() => void) | null = null;
  const handle = (doc: CloudDoc) => {
    if (ended || busy || !doc.exists || !doc.data) return;
    const d = doc.data;
    if (d.status !== "authorized" || typeof d.uid !== "string" || d.uid === "") return;
    const attempt = pending;
    if (!attempt || attempt.sessionId !== sessionId) return;
    // One approval at a time: a second delivery of the same document while
    // the first is being checked changes nothing.
    busy = true;
    authorize(attempt, d, askOwnerChange)
      .finally(() => {
        busy = false;
      })
      .then(
      (session) => {
        if (!ended) onAuthorized(session);
      },
      (e: unknown) => {
        if (!ended) onError(e instanceof Error ? e : new Error(errorMessage(e) || TEXTS.failed));
      },
    );
  };
  const fail = (e: unknown) => {
    if (ended) return;
    onError(new Error(isPermissionError(e) ? TEXTS.subscriptionPermission : errorMessage(e) || TEXTS.failed));
  };
  cloud().then(
    ({ store }) => {
      if (!ended) stop = store.watchDoc(sessionPath(sessionId), handle, fail);
    },
    fail,
  );
  return () => {
    ended = true;
    stop?.();
  };
}

export const DeviceLogin = { createDeviceSession, openDefaultBrowser, listenToSession };
