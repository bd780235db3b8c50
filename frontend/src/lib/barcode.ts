// EAN-13 barcodes made on this machine: "869" (the country prefix), nine
// random digits and the check digit.

// The check digit of the first twelve digits: digits at even positions
// (from 0) weigh 1, the others 3.
export function ean13CheckDigit(first12: string): number {
  let sum = 0;
  for (let i = 0; i < 12; i++) sum += Number(first12[i] ?? 0) * (i % 2 === 0 ? 1 : 3);
  return sum % 10 === 0 ? 0 : 10 - (sum % 10);
}

export function localEan13(random: () => number = Math.random): string {
  let body = "869";
  for (let i = 0; i < 9; i++) body += String(Math.floor(random() * 10) % 10);
  return body + String(ean13CheckDigit(body));
}
