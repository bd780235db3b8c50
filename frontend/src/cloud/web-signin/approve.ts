// The web sign-in page's work (see ../firestore.rules for the whole
// exchange): read the attempt from the address the desktop opened, and once
// the owner has signed in, mark the device session authorised for that
// account with the proof and the sealed device token.
import { userPath } from "../../services/cloudAccount";
import { clientProof, sealToken } from "../deviceLink";
import type { CloudData, CloudStore, WebAccount } from "../types";

export interface SignInLink {
  sessionId: string;
  expiresAt: number;
  proofSecret: string;
}

export const WEB_TEXTS = {
  badLink: "Bu giriş bağlantısı geçersiz. Kasada \"Giriş Yap\" düğmesine basarak yeni bir giriş başlatın.",
  expired: "Bağlantının 10 dakikalık süresi dolmuş. Kasada yeniden giriş başlatın.",
  used: "Bu giriş bağlantısı daha önce kullanılmış. Kasada yeniden giriş başlatın.",
  approved: "Kasa girişi onaylandı. Kasanız birkaç saniye içinde açılacak; bu sekmeyi kapatabilirsiniz.",
  noCloud:
    "Bu sayfanın derlemesinde bulut projesi tanımlı değil (VITE_CLOUD_* ayarları). Sayfayı projenin ayarlarıyla yeniden derleyin.",
} as const;

// …?session=pv_…&expires=ms#c=proofSecret, or null when any part is missing
// or malformed.
export function readSignInLink(href: string): SignInLink | null {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  const sessionId = url.searchParams.get("session") ?? "";
  const expires = url.searchParams.get("expires") ?? "";
  const proofSecret = new URLSearchParams(url.hash.slice(1)).get("c") ?? "";
  if (!/^pv_[0-9a-f]{32}$/.test(sessionId) || !/^[0-9]{1,16}$/.test(expires) || !/^[0-9a-f]{32}$/.test(proofSecret)) {
    return null;
  }
  return { sessionId, expiresAt: Number(expires), proofSecret };
}

const text = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

// Marks the attempt authorised for `account`. A pending document the desktop
// could not write is created first (with nothing of the account in it).
export async function approveDeviceSession(
  store: CloudStore,
  link: SignInLink,
  account: WebAccount,
  artifactDocId: string,
  now: number = Date.now(),
): Promise<void> {
  if (link.expiresAt < now) throw new Error(WEB_TEXTS.expired);
  const path = ["device_sessions", link.sessionId];
  const current = await store.getDoc(path);
  if (!current.exists) {
    await store.setDoc(path, {
      sessionId: link.sessionId,
      status: "pending",
      createdAt: new Date(now).toISOString(),
      expiresAt: link.expiresAt,
      ttl: store.timestamp(link.expiresAt),
      platform: "web",
      appVersion: "1.0.0",
    });
  } else if (current.data?.status !== "pending") {
    throw new Error(WEB_TEXTS.used);
  }
  let profile: CloudData = {};
  try {
    profile = (await store.getDoc(userPath(artifactDocId, account.uid, "profile", "user_doc"))).data ?? {};
  } catch {
    // The account has no profile yet: its sign-in details stand.
  }
  const approval: CloudData = {
    status: "authorized",
    uid: account.uid,
    clientProof: await clientProof(link.proofSecret, link.sessionId, account.uid),
    sealedToken: await sealToken(account.deviceToken, link.proofSecret, link.sessionId, account.uid),
    displayName: text(profile.displayName) || account.displayName,
    email: text(profile.email) || account.email,
    authMethod: account.method,
    authorizedAt: new Date(now).toISOString(),
  };
  const storeName = text(profile.storeName) || text(profile.companyTitle);
  if (storeName) approval.storeName = storeName;
  await store.setDoc(path, approval, { merge: true });
}
