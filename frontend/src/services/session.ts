// The session record: its presence under pelvaro_auth_session is what "signed
// in" means on this device.
import { commands, errorText, isDesktopShell } from "../bridge";
import type { TenantOwner } from "../bridge/types";
import { loadConfig, saveConfig } from "./cloudConfig";
import { EVENTS, KEYS, raise } from "./keys";
import { clearShopIdentity } from "./storeSettings";
import { isPlainObject, readJson, removeKey, type StoredWrite, writeJson, writeText } from "./storage";

export interface SessionRecord {
  uid: string;
  email: string;
  displayName: string;
  storeName: string;
  loginMethod: "email" | "google";
  createdAt: string;
  terminalKeyHash?: string;
}

export function getCurrentSession(): SessionRecord | null {
  const v = readJson(KEYS.authSession);
  if (!isPlainObject(v) || typeof v.uid !== "string") return null;
  return v as unknown as SessionRecord;
}

// Stores the session, the last e-mail and the store name, points the cloud
// configuration at the session's account, then announces the change. A
// refused configuration write is ignored; a refused session write is reported.
export function saveSession(session: SessionRecord): StoredWrite {
  const saved = writeJson(KEYS.authSession, session);
  if (!saved.ok) {
    console.error("Oturum kaydedilemedi:", saved.error);
    return saved;
  }
  writeText(KEYS.lastUserEmail, session.email);
  writeText(KEYS.activeStoreName, session.storeName);
  try {
    saveConfig({ ...loadConfig(), uid: session.uid });
  } catch {
    // The session stands without it.
  }
  raise(EVENTS.authChange);
  return saved;
}

// The account a binding is made for, and how the core names it to the next
// account that signs in here.
export interface TenantAccount {
  uid: string;
  name: string;
}

export const tenantAccountOf = (s: Pick<SessionRecord, "uid" | "storeName" | "email">): TenantAccount => ({
  uid: s.uid,
  name: [s.storeName, s.email ? `(${s.email})` : ""].filter(Boolean).join(" "),
});

// Asked before another account's data are set aside and the shop emptied;
// true lets it go ahead.
export type AskOwnerChange = (owner: TenantOwner, account: TenantAccount) => Promise<boolean>;

// The binding was refused because the local data belong to another account
// (the user kept them, or they could not be set aside): the sign-in stops
// and a stored session signs out. Every other failure (a busy, read-only or
// failing file) passes, and the same binding can be tried again.
export class TenantRefused extends Error {}

export const ownerLabel = (owner: TenantOwner) => owner.name || owner.uid;

// Tells the core which account the local database belongs to. When the file
// holds another account's data, `ask` decides first; on yes the core sets
// them aside and empties the shop, and the browser drops the old shop's
// seller identity with them. Nothing for an empty uid or outside the
// desktop program. Answers whether the shop was emptied.
export async function bindTenant(account: TenantAccount, ask: AskOwnerChange): Promise<boolean> {
  if (!account.uid || !isDesktopShell()) return false;
  const owner = await commands.getLocalDbTenant();
  if (!owner || owner.uid === account.uid.trim()) {
    return commands.bindLocalDbTenant(account.uid, account.name);
  }
  if (!(await ask(owner, account))) {
    throw new TenantRefused(`Bu kasadaki veriler "${ownerLabel(owner)}" hesabına ait ve yerinde bırakıldı; giriş yapılmadı.`);
  }
  let reset: boolean;
  try {
    reset = await commands.bindLocalDbTenant(account.uid, account.name, true);
  } catch (e) {
    throw new TenantRefused(errorText(e));
  }
  if (reset) clearShopIdentity();
  return reset;
}

// Steps that other services add to sign-out (stopping the cloud backup,
// leaving the cloud account, dropping the session's cloud data). Each runs
// once per sign-out; a failing step does not stop the others.
type SignOutStep = () => void | Promise<void>;
const signOutSteps: SignOutStep[] = [];

export function addSignOutStep(step: SignOutStep): () => void {
  signOutSteps.push(step);
  return () => {
    const i = signOutSteps.indexOf(step);
    if (i >= 0) signOutSteps.splice(i, 1);
  };
}

// Signs this device out. Store settings, tour markers and the local database
// stay as they are.
export async function logout(): Promise<void> {
  for (const step of [...signOutSteps]) {
    try {
      await step();
    } catch (e) {
      console.warn("Çıkış adımı başarısız:", e);
    }
  }
  removeKey(KEYS.authSession);
  removeKey(KEYS.cloudConfig);
  removeKey(KEYS.cloudSyncState);
  removeKey(KEYS.activeStoreName);
  raise(EVENTS.authChange);
}

export const AuthService = { getCurrentSession, saveSession, logout, addSignOutStep, bindTenant };
