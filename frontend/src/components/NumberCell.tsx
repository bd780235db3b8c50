// A NumberField over a number the page holds (a table cell, a form line):
// it keeps the text as typed while it is being edited, hands the page the
// value it reads (null while the text cannot be read; the page keeps its
// number and refuses to go on), and shows a number changed from outside.
import { useEffect, useState } from "react";
import { decimalText, parseDecimal } from "../lib/numbers";
import { NumberField, type NumberFieldProps } from "./NumberField";

type CellProps = Omit<NumberFieldProps, "value" | "onChange" | "parse">;

export function NumberCell({
  value,
  onValue,
  parse = parseDecimal,
  decimals = 3,
  ...rest
}: CellProps & { value: number; onValue: (value: number | null) => void; parse?: (text: string) => number | null; decimals?: number }) {
  const [text, setText] = useState(() => decimalText(value, decimals));
  useEffect(() => {
    setText((t) => (parse(t) === value ? t : decimalText(value, decimals)));
    // Only a new number from outside rewrites the text.
    // eslint-disable-next-line
  }, [value]);
  return (
    <NumberField
      {...rest}
      value={text}
      parse={parse}
      onChange={(t, v) => {
        setText(t);
        onValue(t.trim() === "" ? 0 : v);
      }}
    />
  );
}

// Lira as typed ("1.250,50") to lira with at most two decimals, for forms
// whose lines hold lira.
export const liraValue = (parseLira: (t: string) => number | null) => (text: string) => {
  const k = parseLira(text);
  return k === null ? null : k / 100;
};
