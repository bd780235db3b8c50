// The printer choice of the hardware section: how each listed name is shown,
// and which listed printer stands for a default that names a Windows printer
// this system does not have.

export function printerOptionText(name: string): string {
  return /pdf/i.test(name) ? `${name} (Sanal PDF)` : `${name} (Termal / Yerel)`;
}

// The name the choice holds: the current one when listed (or when nothing is
// listed); a default name that is not listed maps to the first listed
// printer; any other name the user chose earlier stays, shown beside the list.
export function resolvePrinterName(current: string, defaultName: string, listed: readonly string[]): string {
  if (listed.length === 0 || listed.includes(current)) return current;
  if (current === defaultName || current.trim() === "") return listed[0]!;
  return current;
}

// The names offered: the listed ones, after the current name when it is not
// among them.
export function printerChoices(current: string, listed: readonly string[]): string[] {
  return listed.includes(current) || current === "" ? [...listed] : [current, ...listed];
}
