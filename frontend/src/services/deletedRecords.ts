// The deletion lists: records removed here that a cloud restore must not bring
// back. Each list is a JSON array of {id, deletedAt} with one entry per id, in
// the order of recording.
import { KEYS } from "./keys";
import { readJson, removeKey, type StoredWrite, writeJson } from "./storage";

export interface DeletedRecord {
  id: string;
  deletedAt: string;
}

export type DeletedKind = "product" | "customer";

const keyOf = (kind: DeletedKind) =>
  kind === "product" ? KEYS.deletedProductTombstones : KEYS.deletedCustomerTombstones;

export function readDeleted(kind: DeletedKind): DeletedRecord[] {
  const value = readJson(keyOf(kind));
  if (!Array.isArray(value)) return [];
  return value.filter(
    (e): e is DeletedRecord =>
      typeof e === "object" && e !== null && typeof e.id === "string" && typeof e.deletedAt === "string",
  );
}

export function recordDeleted(kind: DeletedKind, ids: string[], now: Date = new Date()): StoredWrite {
  const list = readDeleted(kind);
  const known = new Set(list.map((e) => e.id));
  for (const id of ids) {
    if (known.has(id)) continue;
    known.add(id);
    list.push({ id, deletedAt: now.toISOString() });
  }
  return writeJson(keyOf(kind), list);
}

export function forgetDeleted(kind: DeletedKind, id: string): StoredWrite {
  return writeJson(
    keyOf(kind),
    readDeleted(kind).filter((e) => e.id !== id),
  );
}

// Removes the entries of the given ids (a backup that passed them on); with
// no ids, or an empty list, the whole list goes (sign-out). Entries recorded
// meanwhile stay.
export function clearDeleted(kind: DeletedKind, ids?: readonly string[]): StoredWrite {
  if (!ids || ids.length === 0) {
    removeKey(keyOf(kind));
    return { ok: true };
  }
  const gone = new Set(ids);
  return writeJson(
    keyOf(kind),
    readDeleted(kind).filter((e) => !gone.has(e.id)),
  );
}
