// VAT rates on the pages: basis points until shown (2000 = %20), one text
// for a rate and one list of the rates a form offers.
import { decimalText } from "./numbers";

// "%20" for 2000 basis points, "%0,5" for 50.
export function vatRateText(basisPoints: number): string {
  const percent = Number.isFinite(basisPoints) ? basisPoints / 100 : 0;
  return `%${String(percent).replace(".", ",")}`;
}

// The customer display's form, a plain number with a point: "%10", "%10.5".
export function vatRatePointText(basisPoints: number): string {
  return `%${basisPoints / 100}`;
}

// The rates the shop sells at, in basis points: a product, an invoice line, a
// paste or an import takes one of these and no other.
export const SHOP_VAT_RATES: readonly number[] = [100, 1000, 2000];

export const VAT_CHOICES = SHOP_VAT_RATES.map((value) => ({ value, label: vatRateText(value) }));

// The choices of a form that shows a stored rate: the shop's, and the stored
// one in its place among them when it is not one of them (a product saved
// at 1800 before the shop's rates changed shows "%18" and keeps it), never
// another rate in its stead.
export function vatChoicesWith(stored: number): { value: number; label: string }[] {
  if (!Number.isFinite(stored) || isShopVatRate(stored)) return VAT_CHOICES;
  return [...VAT_CHOICES, { value: stored, label: vatRateText(stored) }].sort((a, b) => a.value - b.value);
}

export const isShopVatRate = (basisPoints: number) => SHOP_VAT_RATES.includes(basisPoints);

// A rate written as a percentage ("18", "%20", "10") in basis points when it
// is one of the shop's rates, else null: an unknown rate is never rounded to
// a near one.
export function shopRateOfPercent(percent: number): number | null {
  if (!Number.isFinite(percent)) return null;
  const basisPoints = Math.round(percent * 100);
  return Math.abs(basisPoints - percent * 100) < 1e-6 && isShopVatRate(basisPoints) ? basisPoints : null;
}

// The refusal of a rate the shop does not have, with the written text and
// the rates it has: KDV oranı "%18" tanımlı değil; kullanılabilen oranlar: %1, %10, %20.
export const unknownRateText = (written: string) =>
  `KDV oranı "${written}" tanımlı değil; kullanılabilen oranlar: ${VAT_CHOICES.map((c) => c.label).join(", ")}`;

// A report's ratio in the Turkish form with one decimal, whatever the
// locale: "12,5", "-25,0"; a value that rounds to nothing is "0,0", never
// "-0,0".
export function percentDigits(value: number): string {
  return decimalText(value, 1, 1);
}

// "%12,5".
export const percentText = (value: number) => `%${percentDigits(value)}`;
