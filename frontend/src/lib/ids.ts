// "toast-" + clock in milliseconds + "-" + up to five random base-36 characters.
export function noticeId(now = Date.now()): string {
  return `toast-${now}-${Math.random().toString(36).slice(2, 7)}`;
}

// A whole number from min to max, both included.
export const randomInt = (min: number, max: number, random = Math.random) => min + Math.floor(random() * (max - min + 1));

// The code a new product is offered before the user types one: "URN-" and four digits.
export const newProductCode = (random = Math.random) => `URN-${randomInt(1000, 9999, random)}`;
