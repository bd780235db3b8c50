// The secrets of a device sign-in (see firestore.rules for the whole
// exchange). The desktop keeps a proof secret that only travels in the
// fragment of the sign-in address it opens; the web page, signed in as the
// account, answers with
//   clientProof = SHA-256 hex of  proofSecret ":" sessionId ":" uid
//   sealedToken = base64 of  iv (12 bytes) ‖ AES-256-GCM(sign-in token)
// where the key is HKDF-SHA-256 over the proof secret's bytes (salt: the
// session id, info: "pelvaro-device-link") and the uid is the additional
// data. Only the holder of the proof secret can open the token, and only a
// token of that uid opens.
//
// The sealed sign-in token is either a custom token of the maker's backend
// (a JWT, passed on as it is) or, from a static sign-in page without a
// backend, the Google sign-in the page made: the JSON text
// {"kind":"google","idToken":"…"} (deviceTokenText / readDeviceToken).

const HKDF_INFO = "pelvaro-device-link";
const encoder = new TextEncoder();

function subtle(): SubtleCrypto {
  const s = globalThis.crypto?.subtle;
  if (!s) throw new Error("Bu ortamda güvenli şifreleme kullanılamıyor.");
  return s;
}

function hex(bytes: Uint8Array): string {
  let out = "";
  for (const b of bytes) out += b.toString(16).padStart(2, "0");
  return out;
}

function fromHex(text: string): Uint8Array<ArrayBuffer> | null {
  if (!/^(?:[0-9a-f]{2})+$/.test(text)) return null;
  const out = new Uint8Array(text.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(text.slice(i * 2, i * 2 + 2), 16);
  return out;
}

function toBase64(bytes: Uint8Array): string {
  let s = "";
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> | null {
  try {
    const s = atob(text);
    const out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
    return out;
  } catch {
    return null;
  }
}

// n random bytes as 2n lower-case hexadecimal digits.
export function randomHex(bytes = 16): string {
  const b = new Uint8Array(bytes);
  globalThis.crypto.getRandomValues(b);
  return hex(b);
}

export async function sha256Hex(text: string): Promise<string> {
  const digest = await subtle().digest("SHA-256", encoder.encode(text));
  return hex(new Uint8Array(digest));
}

export function clientProof(proofSecret: string, sessionId: string, uid: string): Promise<string> {
  return sha256Hex(`${proofSecret}:${sessionId}:${uid}`);
}

// Two texts compared without leaving early on the first difference.
export function sameText(a: string, b: string): boolean {
  if (a.length !== b.length) return false;
  let diff = 0;
  for (let i = 0; i < a.length; i++) diff |= a.charCodeAt(i) ^ b.charCodeAt(i);
  return diff === 0;
}

async function linkKey(proofSecret: string, sessionId: string, usage: KeyUsage): Promise<CryptoKey> {
  const secret = fromHex(proofSecret);
  if (!secret) throw new Error("Geçersiz cihaz kanıt anahtarı.");
  const base = await subtle().importKey("raw", secret, "HKDF", false, ["deriveKey"]);
  return subtle().deriveKey(
    { name: "HKDF", hash: "SHA-256", salt: encoder.encode(sessionId), info: encoder.encode(HKDF_INFO) },
    base,
    { name: "AES-GCM", length: 256 },
    false,
    [usage],
  );
}

export async function sealToken(token: string, proofSecret: string, sessionId: string, uid: string): Promise<string> {
  const key = await linkKey(proofSecret, sessionId, "encrypt");
  const iv = new Uint8Array(12);
  globalThis.crypto.getRandomValues(iv);
  const sealed = await subtle().encrypt(
    { name: "AES-GCM", iv, additionalData: encoder.encode(uid) },
    key,
    encoder.encode(token),
  );
  const out = new Uint8Array(iv.length + sealed.byteLength);
  out.set(iv, 0);
  out.set(new Uint8Array(sealed), iv.length);
  return toBase64(out);
}

// The sign-in token inside `sealed`, or null when it does not open with this
// proof secret, session and uid.
export async function openSealedToken(
  sealed: string,
  proofSecret: string,
  sessionId: string,
  uid: string,
): Promise<string | null> {
  const bytes = fromBase64(sealed);
  if (!bytes || bytes.length <= 12 + 16) return null;
  try {
    const key = await linkKey(proofSecret, sessionId, "decrypt");
    const plainBytes = await subtle().decrypt(
      { name: "AES-GCM", iv: bytes.slice(0, 12), additionalData: encoder.encode(uid) },
      key,
      bytes.slice(12),
    );
    return new TextDecoder().decode(plainBytes);
  } catch {
    return null;
  }
}

export type DeviceToken = { kind: "google"; idToken: string };

export function deviceTokenText(token: DeviceToken): string {
  return JSON.stringify({ kind: token.kind, idToken: token.idToken });
}

// The Google sign-in inside a device token, or null for a custom token.
export function readDeviceToken(text: string): DeviceToken | null {
  if (!text.startsWith("{")) return null;
  try {
    const v = JSON.parse(text) as { kind?: unknown; idToken?: unknown };
    if (v.kind === "google" && typeof v.idToken === "string" && v.idToken !== "") return { kind: "google", idToken: v.idToken };
  } catch {
    // Not JSON: a custom token.
  }
  return null;
}
