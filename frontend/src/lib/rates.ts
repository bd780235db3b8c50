// VAT rates on the pages: basis points until shown (2000 = %20), one text
// for a rate and one list of the rates a form offers.

// "%20" for 2000 basis points, "%0,5" for 50.
export function vatRateText(basisPoints: number): string {
  const percent = Number.isFinite(basisPoints) ? basisPoints / 100 : 0;
  return `%${String(percent).replace(".", ",")}`;
}

// The customer display's form, a plain number with a point: "%10", "%10.5".
export function vatRatePointText(basisPoints: number): string {
  return `%${basisPoints / 100}`;
}

export const VAT_CHOICES = [100, 1000, 2000].map((value) => ({ value, label: vatRateText(value) }));

// A report's ratio with one decimal and a point, whatever the locale: "12.5",
// "-25.0"; a value that rounds to nothing is "0.0", never "-0.0".
export function percentDigits(value: number): string {
  if (!Number.isFinite(value)) return "0.0";
  const text = value.toFixed(1);
  return text === "-0.0" ? "0.0" : text;
}

// "%12.5".
export const percentText = (value: number) => `%${percentDigits(value)}`;
