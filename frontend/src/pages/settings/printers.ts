// The printer choice of the hardware section: how each listed name is shown,
// and the names offered. No printer is chosen until the shop chooses one.

export function printerOptionText(name: string): string {
  return /pdf/i.test(name) ? `${name} (Sanal PDF)` : `${name} (Termal / Yerel)`;
}

// The names offered: the listed ones, after the current name when it is not
// among them.
export function printerChoices(current: string, listed: readonly string[]): string[] {
  return listed.includes(current) || current === "" ? [...listed] : [current, ...listed];
}
