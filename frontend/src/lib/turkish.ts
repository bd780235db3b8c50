// Lower case with Turkish rules: dotted capital İ → i, plain capital I → ı;
// everything else as the general rules have it.
export function turkishLower(text: string): string {
  return text.replace(/İ/g, "i").replace(/I/g, "ı").toLowerCase();
}

// What searches compare, on both sides: lower case by Turkish rules with i,
// ı, İ and I all one letter (i), since a name is typed both ways ("IPHONE",
// "iphone", "KILIF", "kılıf"). For comparing only; texts are shown as they are.
export function foldKey(text: string): string {
  return turkishLower(text).replace(/ı/g, "i");
}

const PLAIN: Record<string, string> = { ğ: "g", ü: "u", ş: "s", ı: "i", ö: "o", ç: "c" };

// Lower case by Turkish rules with every Turkish letter folded to its plain
// form (ğ → g, ü → u, ş → s, ı → i, ö → o, ç → c): for telling apart words
// written with or without those letters, as table headers are.
export function plainFold(text: string): string {
  return turkishLower(text).replace(/[ğüşıöç]/g, (c) => PLAIN[c] ?? c);
}

// The one search rule of the pages: the typed text, trimmed and folded, is
// held by one of the texts folded the same way. An empty query matches
// everything.
export function searchKey(query: string): string {
  return foldKey(query.trim());
}

export function holdsKey(key: string, ...texts: (string | null | undefined)[]): boolean {
  if (key === "") return true;
  return texts.some((t) => t != null && t !== "" && foldKey(t).includes(key));
}

export function textMatches(query: string, ...texts: (string | null | undefined)[]): boolean {
  return holdsKey(searchKey(query), ...texts);
}
