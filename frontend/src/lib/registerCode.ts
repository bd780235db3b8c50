// The till's register code, as the core reads it: the ASCII letters and
// digits of what was typed, upper-cased, the first three; fewer are padded
// with leading zeros; none is "K01". It heads every receipt number.
export const DEFAULT_REGISTER_CODE = "K01";

export function normalizeRegisterCode(raw: string): string {
  let kept = "";
  for (const c of raw) {
    if (!/^[A-Za-z0-9]$/.test(c)) continue;
    kept += c.toUpperCase();
    if (kept.length === 3) break;
  }
  if (kept === "") return DEFAULT_REGISTER_CODE;
  return kept.padStart(3, "0");
}

// The register caption printed on receipts and shown on the customer display.
export const cashierCaption = (code: string) => `Kasa #${normalizeRegisterCode(code)}`;

// The year a receipt number was drawn in: the four digits after the
// register code, or null for a number of another form.
export function receiptYear(receiptNo: string): number | null {
  const m = /^[A-Z0-9]{3}(\d{4})\d{9}$/.exec(receiptNo);
  return m ? Number(m[1]) : null;
}
