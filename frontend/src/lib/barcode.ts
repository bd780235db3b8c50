// EAN-13 barcodes made on this machine: "869" (the country prefix), nine
// random digits and the check digit; and the module patterns (1 = bar,
// 0 = space) that the label preview draws for EAN-13 and Code 128 (set B).

// The check digit of an EAN body (12 digits for EAN-13, 7 for EAN-8):
// counted from the right, the last digit of the body weighs 3, the one
// before it 1, and so on.
export function eanCheckDigit(body: string): number {
  let sum = 0;
  for (let i = 0; i < body.length; i++) sum += Number(body[i]) * ((body.length - 1 - i) % 2 === 0 ? 3 : 1);
  return sum % 10 === 0 ? 0 : 10 - (sum % 10);
}

// The check digit of the first twelve digits: digits at even positions
// (from 0) weigh 1, the others 3.
export const ean13CheckDigit = (first12: string): number => eanCheckDigit(first12.padEnd(12, "0").slice(0, 12));

// What is wrong with a barcode typed into a product: a code of 13 or 8
// digits is an EAN-13 or EAN-8 and must end in its check digit; other codes
// (in-house codes, letters, other lengths) are taken as they are.
export function eanProblem(raw: string): string | null {
  const code = raw.trim();
  if (!/^(\d{13}|\d{8})$/.test(code)) return null;
  const body = code.slice(0, -1);
  const want = eanCheckDigit(body);
  if (Number(code[code.length - 1]) === want) return null;
  const kind = code.length === 13 ? "EAN-13" : "EAN-8";
  return `Barkod ${code} geçersiz: ${kind} kontrol hanesi ${want} olmalı (${body}${want}). Barkodu yeniden okutun veya düzeltin.`;
}

export function localEan13(random: () => number = Math.random): string {
  let body = "869";
  for (let i = 0; i < 9; i++) body += String(Math.floor(random() * 10) % 10);
  return body + String(ean13CheckDigit(body));
}

const L_SET = ["0001101", "0011001", "0010011", "0111101", "0100011", "0110001", "0101111", "0111011", "0110111", "0001011"];
const invert = (bits: string) => bits.replace(/[01]/g, (b) => (b === "0" ? "1" : "0"));
const R_SET = L_SET.map(invert);
const G_SET = R_SET.map((bits) => [...bits].reverse().join(""));
// Which of the six left digits take the G set, by the first digit.
const PARITY = ["LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"];

// The thirteen digits drawn for a 12- or 13-digit value: a twelve-digit value
// gets its check digit (as the label printer's template does). A thirteenth
// digit that is not the check digit is no EAN-13 at all: null, so the code
// is drawn as it is stored (Code 128), never as another number.
export function ean13Digits(value: string): string | null {
  if (!/^\d{12,13}$/.test(value)) return null;
  const twelve = value.slice(0, 12);
  const digits = twelve + String(ean13CheckDigit(twelve));
  return value.length === 13 && digits !== value ? null : digits;
}

// The 95 modules of an EAN-13 symbol.
export function ean13Modules(digits13: string): string {
  const first = Number(digits13[0]);
  const parity = PARITY[first] ?? PARITY[0]!;
  let out = "101";
  for (let i = 1; i <= 6; i++) {
    const d = Number(digits13[i]);
    out += parity[i - 1] === "G" ? G_SET[d] : L_SET[d];
  }
  out += "01010";
  for (let i = 7; i <= 12; i++) out += R_SET[Number(digits13[i])];
  return out + "101";
}

// Bar and space widths of the Code 128 symbols 0..106 (106 = stop).
const CODE128_WIDTHS = [
  "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
  "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
  "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
  "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
  "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
  "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
  "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
  "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
  "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
  "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
  "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
];
const START_B = 104;
const STOP = 106;

function symbolModules(symbol: number): string {
  const widths = CODE128_WIDTHS[symbol]!;
  let out = "";
  for (let i = 0; i < widths.length; i++) out += (i % 2 === 0 ? "1" : "0").repeat(Number(widths[i]));
  return out;
}

// The symbol values of a Code 128 B text: start, one per character (its
// code minus 32, clamped to 0..102), checksum, stop.
export function code128Symbols(text: string): number[] {
  const symbols = [START_B];
  let sum = START_B;
  let position = 1;
  for (const ch of text) {
    const value = Math.min(102, Math.max(0, (ch.codePointAt(0) ?? 32) - 32));
    symbols.push(value);
    sum += position * value;
    position++;
  }
  symbols.push(sum % 103, STOP);
  return symbols;
}

export function code128Modules(text: string): string {
  return code128Symbols(text).map(symbolModules).join("");
}

export interface BarcodeBar {
  x: number;
  width: number;
}

export type BarcodeDrawing =
  | { kind: "empty" }
  | { kind: "EAN13" | "CODE128"; text: string; modules: string; bars: BarcodeBar[]; barHeight: number };

// What the label preview draws for a value in a width × height box: each
// module is width ÷ (modules + 16) wide after eight quiet modules, every
// black module 0.1 wider, and the bars leave 16 units for the text below.
export function barcodeDrawing(raw: string, width: number, height: number, showText = true): BarcodeDrawing {
  const value = raw.trim();
  if (value === "") return { kind: "empty" };
  const digits = ean13Digits(value);
  const kind = digits ? "EAN13" : "CODE128";
  const text = digits ?? value;
  const modules = digits ? ean13Modules(digits) : code128Modules(value);
  const unit = width / (modules.length + 16);
  const bars: BarcodeBar[] = [];
  for (let i = 0; i < modules.length; i++) {
    if (modules[i] === "1") bars.push({ x: (i + 8) * unit, width: unit + 0.1 });
  }
  return { kind, text, modules, bars, barHeight: showText ? height - 16 : height };
}

// The barcodes an edit sends: the product's whole list with the one shown
// (its first) replaced by the new one (dropped when that is blank), so
// the product's other barcodes stay.
export function editedBarcodes(stored: readonly string[], shown: string, typed: string): string[] {
  const next = typed.trim();
  if (next === shown.trim()) return [...stored];
  const out: string[] = [];
  let replaced = false;
  for (const b of stored) {
    if (!replaced && b === shown) {
      replaced = true;
      if (next !== "") out.push(next);
    } else {
      out.push(b);
    }
  }
  if (!replaced && next !== "") out.unshift(next);
  return out.filter((b, i) => out.indexOf(b) === i);
}
