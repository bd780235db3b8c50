// "toast-" + clock in milliseconds + "-" + up to five random base-36 characters.
export function noticeId(now = Date.now()): string {
  return `toast-${now}-${Math.random().toString(36).slice(2, 7)}`;
}

// A whole number from min to max, both included.
export const randomInt = (min: number, max: number, random = Math.random) => min + Math.floor(random() * (max - min + 1));

// The code a new product is offered before the user types one: "URN-" and four digits.
export const newProductCode = (random = Math.random) => `URN-${randomInt(1000, 9999, random)}`;

// The id a form writes its record under, made when the form opens: sent
// again after a lost answer it names the same record, never a second one.
export function newRecordId(prefix: string, nowMs = Date.now()): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === "function") return `${prefix}-${c.randomUUID()}`;
  let tail = "";
  while (tail.length < 12) tail += Math.random().toString(36).slice(2);
  return `${prefix}-${Math.floor(nowMs / 1000)}-${tail.slice(0, 12)}`;
}
