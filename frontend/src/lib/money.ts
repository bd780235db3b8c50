import { readNumberParts } from "./numbers";

// Money on the pages: whole kuruş until it is shown. One formatter for shown
// amounts ("₺1.234,56"), one parser for what a cashier types ("1.234,56",
// "12,5", "12.50" → kuruş).

function groupThousands(digits: string): string {
  let out = "";
  for (let i = 0; i < digits.length; i++) {
    if (i > 0 && (digits.length - i) % 3 === 0) out += ".";
    out += digits[i];
  }
  return out;
}

// The Turkish number text of an amount in kuruş: "1.234,56", "-0,05".
export function kurusDigits(kurus: number): string {
  if (!Number.isFinite(kurus)) kurus = 0;
  const whole = Math.round(kurus);
  const negative = whole < 0;
  const abs = Math.abs(whole);
  const lira = Math.floor(abs / 100);
  const rest = abs - lira * 100;
  const text = `${groupThousands(String(lira))},${String(rest).padStart(2, "0")}`;
  return negative && abs !== 0 ? `-${text}` : text;
}

// "₺1.234,56"; a negative amount "-₺1.234,56".
export function formatKurus(kurus: number): string {
  const digits = kurusDigits(kurus);
  return digits.startsWith("-") ? `-₺${digits.slice(1)}` : `₺${digits}`;
}

// A signed figure: "+₺1.234,56" for zero or above, "-₺1.234,56" below.
export function formatSignedKurus(kurus: number): string {
  return `${kurus >= 0 ? "+" : "-"}${formatKurus(Math.abs(kurus))}`;
}

// "1.234,56 ₺": the amount written after a number, as notices show it.
export function formatKurusTrailing(kurus: number): string {
  return `${kurusDigits(kurus)} ₺`;
}

// Reads lira as typed and answers whole kuruş (half a kuruş rounds away from
// zero), or null when the text is no amount. The grammar is that of every
// typed number (numbers.ts): a comma is the decimal sign and dots group
// thousands; without a comma, one dot followed by one or two digits is taken
// as the decimal sign ("12.50"). A "₺" or a trailing "TL" is allowed.
export function parseLira(input: string): number | null {
  const parts = readNumberParts(input.trim().replace(/[₺\s]/g, "").replace(/TL$/i, ""));
  if (!parts) return null;
  const padded = (parts.fraction + "000").slice(0, 3);
  let kurus = Number(parts.whole || "0") * 100 + Number(padded.slice(0, 2));
  if (Number(padded[2]) >= 5) kurus += 1;
  if (!Number.isSafeInteger(kurus)) return null;
  return parts.negative && kurus !== 0 ? -kurus : kurus;
}

// Lira as a number (a form's numeric field) to whole kuruş, half away from zero.
export function liraToKurus(lira: number): number {
  if (!Number.isFinite(lira)) return 0;
  const parsed = parseLira(lira.toFixed(6).replace(".", ","));
  return parsed ?? 0;
}

// An amount as a form's field shows it for editing: a decimal comma, no
// grouping, trailing zeros of the kuruş dropped ("1250,5", "200", "-0,05").
export function kurusInputText(kurus: number): string {
  if (!Number.isFinite(kurus)) kurus = 0;
  const whole = Math.round(kurus);
  const abs = Math.abs(whole);
  const rest = abs % 100;
  const text = rest === 0 ? String(Math.floor(abs / 100)) : `${Math.floor(abs / 100)},${String(rest).padStart(2, "0").replace(/0$/, "")}`;
  return whole < 0 ? `-${text}` : text;
}

// Lira with a decimal point and two decimals, no grouping: "1234.50", "-0.05".
// Status lines, balances and links use this form.
export function kurusPointText(kurus: number): string {
  if (!Number.isFinite(kurus)) kurus = 0;
  const whole = Math.round(kurus);
  const abs = Math.abs(whole);
  const text = `${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, "0")}`;
  return whole < 0 ? `-${text}` : text;
}

// "₺" and the point form: "₺1234.50", "₺-0.05". The till's status lines,
// credit notes and balances show amounts so.
export const kurusPointMoney = (kurus: number) => `₺${kurusPointText(kurus)}`;

// An amount taken away, as a report's cost rows show it: "-₺1.234,56".
export const minusMoney = (kurus: number) => `-₺${kurusDigits(kurus)}`;

// A net position: "₺" and the signed lira, "₺-1.234,56".
export const positionMoney = (kurus: number) => `₺${kurusDigits(kurus)}`;

// A typed amount that must be above zero, in kuruş; null when it is not one.
export function positiveKurus(text: string): number | null {
  const kurus = parseLira(text);
  return kurus !== null && kurus > 0 ? kurus : null;
}

// A typed amount that may be left empty (0), in kuruş; null when the text is
// no amount.
export const optionalKurus = (text: string): number | null => (text.trim() === "" ? 0 : parseLira(text));
