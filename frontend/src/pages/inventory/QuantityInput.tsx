// A quantity field: keeps what is typed ("2," on the way to "2,5") and
// hands on the number read from it as Turkish users write numbers ("12,5",
// "1.234"), or null while the text is no number, which the field refuses in
// words below it. A new value from outside replaces the text.
import { useState } from "react";
import { NumberField } from "../../components/NumberField";
import { decimalText, parseDecimal } from "../../lib/numbers";

// A quantity as its field shows it: "12,5", at most three decimals.
export const quantityField = (n: number) => decimalText(n, 3);

export const QUANTITY_REFUSAL = "Miktar okunamadı: örnek 12,5 veya 1.234";

export function QuantityInput({
  value,
  onValue,
  label,
  className,
  disabled,
}: {
  value: number;
  onValue: (n: number | null) => void;
  label: string;
  className?: string;
  disabled?: boolean;
}) {
  const [text, setText] = useState(() => quantityField(value));
  const [shown, setShown] = useState(value);
  if (value !== shown) {
    setShown(value);
    if (parseDecimal(text) !== value) setText(quantityField(value));
  }
  return (
    <NumberField
      aria-label={label}
      className={className}
      disabled={disabled}
      value={text}
      refusal={QUANTITY_REFUSAL}
      onChange={(next, n) => {
        setText(next);
        onValue(next.trim() === "" ? 0 : n);
      }}
    />
  );
}
