// Lower case with Turkish rules: dotted capital İ → i, plain capital I → ı;
// everything else as the general rules have it.
export function turkishLower(text: string): string {
  return text.replace(/İ/g, "i").replace(/I/g, "ı").toLowerCase();
}

// The one search rule of the pages: the typed text, trimmed and lower-cased
// by Turkish rules, is held by one of the texts lower-cased the same way.
// An empty query matches everything.
export function searchKey(query: string): string {
  return turkishLower(query.trim());
}

export function holdsKey(key: string, ...texts: (string | null | undefined)[]): boolean {
  if (key === "") return true;
  return texts.some((t) => t != null && t !== "" && turkishLower(t).includes(key));
}

export function textMatches(query: string, ...texts: (string | null | undefined)[]): boolean {
  return holdsKey(searchKey(query), ...texts);
}
