// Lower case with Turkish rules: dotted capital İ → i, plain capital I → ı;
// everything else as the general rules have it.
export function turkishLower(text: string): string {
  return text.replace(/İ/g, "i").replace(/I/g, "ı").toLowerCase();
}
