// The session record: its presence under pelvaro_auth_session is what "signed
// in" means on this device.
import { commands, isDesktopShell } from "../bridge";
import { loadConfig, saveConfig } from "./cloudConfig";
import { EVENTS, KEYS, raise } from "./keys";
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

// Tells the core which account the local database belongs to (an owner
// change resets the previous owner's local data there). Nothing for an empty
// uid or outside the desktop program. Rejects with the core's text when the
// core refuses: a sign-in stops there, and a start with a stored session
// signs out.
export async function requireTenantBinding(uid: string): Promise<void> {
  if (!uid || !isDesktopShell()) return;
  await commands.bindLocalDbTenant(uid);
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

export const AuthService = { getCurrentSession, saveSession, logout, addSignOutStep, requireTenantBinding };
