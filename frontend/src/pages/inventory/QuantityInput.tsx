// A decimal quantity field: keeps what is typed ("2." on the way to "2.5")
// and hands on the number read from it; a new value from outside replaces
// the text.
import { useState } from "react";
import { quantityText } from "./inventoryLogic";
import { readQuantity } from "./stockLogic";

export function QuantityInput({
  value,
  onValue,
  label,
  className,
}: {
  value: number;
  onValue: (n: number) => void;
  label: string;
  className?: string;
}) {
  const [text, setText] = useState(() => quantityText(value));
  const [shown, setShown] = useState(value);
  if (value !== shown) {
    setShown(value);
    if (readQuantity(text) !== value) setText(quantityText(value));
  }
  return (
    <input
      aria-label={label}
      inputMode="decimal"
      className={className}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        onValue(readQuantity(e.target.value));
      }}
    />
  );
}
