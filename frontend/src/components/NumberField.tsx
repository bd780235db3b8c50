import { forwardRef, type InputHTMLAttributes } from "react";
import { parseDecimal } from "../lib/numbers";

type InputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "value" | "onChange" | "inputMode">;

export interface NumberFieldProps extends InputProps {
  // The text as typed; the field keeps the cashier's own form ("12,5").
  value: string;
  // Called with every change: the text and what it reads as (null when the
  // text is no number; an empty text also reads as null).
  onChange: (text: string, value: number | null) => void;
  // The reader of the text: parseDecimal by default, parseLira for amounts.
  parse?: (text: string) => number | null;
  // The words shown under a text that cannot be read; the field never guesses.
  refusal?: string;
}

// The one text input for typed numbers. A text field (not type=number, which
// drops the Turkish decimal comma) with the decimal keypad on touch screens.
// A text that does not read as a number is marked and refused in words below
// the field; what the page does with null is its own choice.
export const NumberField = forwardRef<HTMLInputElement, NumberFieldProps>(function NumberField(
  { value, onChange, parse = parseDecimal, refusal = "Sayı okunamadı: örnek 12,5 veya 1.234,56", className, ...rest },
  ref,
) {
  const unreadable = value.trim() !== "" && parse(value) === null;
  return (
    <>
      <input
        {...rest}
        ref={ref}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        spellCheck={false}
        value={value}
        aria-invalid={unreadable || undefined}
        onChange={(e) => onChange(e.target.value, parse(e.target.value))}
        className={`${className ?? ""}${unreadable ? " border-red-400 ring-1 ring-red-300" : ""}`}
      />
      {unreadable && (
        <span role="alert" className="mt-0.5 block text-[11px] text-red-600" data-testid="number-field-refusal">
          {refusal}
        </span>
      )}
    </>
  );
});
