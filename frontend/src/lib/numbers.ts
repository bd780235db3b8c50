// Numbers as a cashier types them. A comma is the decimal sign and dots group
// thousands ("1.234,56"); without a comma, one dot followed by one or two
// digits is the decimal sign ("12.5", "12.50"). Anything else (two commas,
// badly placed dots, letters) is no number: the reader answers null and never
// guesses. Amounts (money.ts parseLira) and quantities or percentages
// (parseDecimal) share this grammar.

export interface NumberParts {
  negative: boolean;
  // Digits before the decimal sign, grouping dots removed (may be empty: ",5").
  whole: string;
  // Digits after the decimal sign (may be empty).
  fraction: string;
}

const GROUPED = /^[1-9]\d{0,2}(\.\d{3})+$/;

// Splits a typed number into sign, whole digits and fraction digits, or null
// when the text follows none of the forms above.
export function readNumberParts(input: string): NumberParts | null {
  let t = input.trim().replace(/\s/g, "");
  if (t === "") return null;
  let negative = false;
  if (t.startsWith("-")) {
    negative = true;
    t = t.slice(1);
  } else if (t.startsWith("+")) {
    t = t.slice(1);
  }
  let whole: string;
  let fraction: string;
  if (t.includes(",")) {
    const parts = t.split(",");
    if (parts.length !== 2) return null;
    whole = parts[0] ?? "";
    fraction = parts[1] ?? "";
    if (whole.includes(".")) {
      if (!GROUPED.test(whole)) return null;
      whole = whole.replace(/\./g, "");
    }
  } else if (/^\d*\.\d{1,2}$/.test(t)) {
    [whole = "", fraction = ""] = t.split(".");
  } else if (t.includes(".")) {
    if (!GROUPED.test(t)) return null;
    whole = t.replace(/\./g, "");
    fraction = "";
  } else {
    whole = t;
    fraction = "";
  }
  if (whole === "" && fraction === "") return null;
  if (!/^\d*$/.test(whole) || !/^\d*$/.test(fraction)) return null;
  return { negative, whole, fraction };
}

// A decimal number as typed ("12,5", "1.234,56", "1234,56", "12.5"), or null
// when the text is no number.
export function parseDecimal(text: string): number | null {
  const parts = readNumberParts(text);
  if (!parts) return null;
  const value = Number(`${parts.whole || "0"}.${parts.fraction || "0"}`);
  if (!Number.isFinite(value)) return null;
  return parts.negative && value !== 0 ? -value : value;
}

// A whole number as typed ("12", "1.234"), or null when the text is no number
// or carries a fraction other than zeros ("2,5" is no count of pieces).
export function parseWhole(text: string): number | null {
  const parts = readNumberParts(text);
  if (!parts || /[^0]/.test(parts.fraction)) return null;
  const value = Number(parts.whole || "0");
  if (!Number.isSafeInteger(value)) return null;
  return parts.negative && value !== 0 ? -value : value;
}

// A number as the fields show it: Turkish decimal comma, no grouping
// ("12,5"), at most `decimals` fraction digits, trailing zeros dropped down
// to `minDecimals` ("2,00" with 2).
export function decimalText(value: number, decimals = 2, minDecimals = 0): string {
  if (!Number.isFinite(value)) value = 0;
  const fixed = value.toFixed(decimals);
  let [whole = "0", fraction = ""] = fixed.split(".");
  fraction = fraction.replace(/0+$/, "");
  if (fraction.length < minDecimals) fraction = fraction.padEnd(minDecimals, "0");
  if (/^-0*$/.test(whole) && /^0*$/.test(fraction)) whole = "0";
  return fraction === "" ? whole : `${whole},${fraction}`;
}
