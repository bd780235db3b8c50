// Local storage that never throws: a read that fails is told apart from a
// missing key, and a write answers whether the browser took it.

export type StoredRead = { ok: true; value: string | null } | { ok: false; error: unknown };
export type StoredWrite = { ok: true } | { ok: false; error: unknown };

export function readStored(key: string): StoredRead {
  try {
    return { ok: true, value: window.localStorage.getItem(key) };
  } catch (error) {
    return { ok: false, error };
  }
}

// The text under key; null when missing or unreadable.
export function readText(key: string): string | null {
  const r = readStored(key);
  return r.ok ? r.value : null;
}

// The parsed JSON under key; null when missing, unreadable or not JSON.
export function readJson(key: string): unknown {
  const text = readText(key);
  if (text == null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

export function writeText(key: string, value: string): StoredWrite {
  try {
    window.localStorage.setItem(key, value);
    return { ok: true };
  } catch (error) {
    return { ok: false, error };
  }
}

export function writeJson(key: string, value: unknown): StoredWrite {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch (error) {
    return { ok: false, error };
  }
  return writeText(key, text);
}

export function removeKey(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Nothing to undo when storage is out of reach.
  }
}

export function isPlainObject(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

// What to tell the user when the browser refused a write.
export function storageFailureText(error: unknown): string {
  const name = error instanceof DOMException || error instanceof Error ? error.name : "";
  if (name === "QuotaExceededError" || name === "NS_ERROR_DOM_QUOTA_REACHED") {
    return "Bu cihazın tarayıcı depolama alanı dolu; kayıt yazılamadı.";
  }
  return "Tarayıcı depolaması kaydı yazmayı reddetti.";
}
