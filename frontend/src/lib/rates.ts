// VAT rates on the pages: basis points until shown (2000 = %20), one text
// for a rate and one list of the rates a form offers.

// "%20" for 2000 basis points, "%0,5" for 50.
export function vatRateText(basisPoints: number): string {
  const percent = Number.isFinite(basisPoints) ? basisPoints / 100 : 0;
  return `%${String(percent).replace(".", ",")}`;
}

export const VAT_CHOICES = [100, 1000, 2000].map((value) => ({ value, label: vatRateText(value) }));
