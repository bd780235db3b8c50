// A NumberField over a number the page holds (a table cell, a form line):
// it keeps the text as typed while it is being edited, hands the page the
// value it reads (null while the text cannot be read; the page keeps its
// number and refuses to go on), and shows a number changed from outside.
// An amount cell holds kuruş: parse with parseLira, format with
// kurusInputText (lib/money.ts).
import { useEffect, useState } from "react";
import { decimalText, parseDecimal } from "../lib/numbers";
import { NumberField, type NumberFieldProps } from "./NumberField";

type CellProps = Omit<NumberFieldProps, "value" | "onChange" | "parse">;

export function NumberCell({
  value,
  onValue,
  parse = parseDecimal,
  decimals = 3,
  format = (v: number) => decimalText(v, decimals),
  ...rest
}: CellProps & {
  value: number;
  onValue: (value: number | null) => void;
  parse?: (text: string) => number | null;
  decimals?: number;
  // The text of a number set from outside; decimalText by default.
  format?: (value: number) => string;
}) {
  const [text, setText] = useState(() => format(value));
  useEffect(() => {
    setText((t) => (parse(t) === value ? t : format(value)));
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
