// The receipt number drawn for a sale that has not been recorded yet. The
// series has no holes: a number drawn for a sale the core refused is the next
// sale's number, kept until a sale is recorded with it (a reload of the page
// keeps it too). A number whose sale may have been recorded (its answer was
// lost) is reused only by that same sale; once its cart is gone, a new one
// is drawn.

export interface HeldReceipt {
  receiptNo: string;
  // The cart's sale the number was last sent with.
  saleId: string | null;
  // The last call with it got no answer: the sale may be recorded.
  uncertain: boolean;
}

const KEY = "pelvaro.pos.heldReceipt";

function store(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readHeldReceipt(): HeldReceipt | null {
  try {
    const raw = store()?.getItem(KEY);
    if (!raw) return null;
    const v = JSON.parse(raw) as Partial<HeldReceipt>;
    if (typeof v.receiptNo !== "string" || v.receiptNo === "") return null;
    return { receiptNo: v.receiptNo, saleId: typeof v.saleId === "string" ? v.saleId : null, uncertain: v.uncertain === true };
  } catch {
    return null;
  }
}

export function holdReceipt(held: HeldReceipt): void {
  try {
    store()?.setItem(KEY, JSON.stringify(held));
  } catch {
    // Without storage the number is kept for this page's life only.
  }
  memory = held;
}

export function releaseReceipt(receiptNo: string): void {
  const held = heldReceipt();
  if (held && held.receiptNo !== receiptNo) return;
  memory = null;
  try {
    store()?.removeItem(KEY);
  } catch {
    // Nothing stored.
  }
}

let memory: HeldReceipt | null = null;

// The held number, from storage or, where the page has none, from memory.
export function heldReceipt(): HeldReceipt | null {
  return readHeldReceipt() ?? memory;
}

// The number a sale of this cart may take without drawing: its own (a
// retry), or one whose sale surely was not recorded.
export function reusableReceipt(saleId: string): string | null {
  const held = heldReceipt();
  if (!held) return null;
  if (held.saleId === saleId || !held.uncertain) return held.receiptNo;
  return null;
}
