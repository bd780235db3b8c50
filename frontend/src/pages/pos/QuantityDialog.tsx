// Sets the selected line's quantity: whole pieces from 1 to 9999.
import { Minus, Plus } from "lucide-react";
import { memo, useEffect, useRef, useState } from "react";
import type { CartLineInput } from "../../bridge";
import { NumberField } from "../../components/NumberField";
import { formatKurus } from "../../lib/money";
import { pieceError, readQuantity } from "./cart";
import { PosDialog } from "./PosDialog";

const PRESETS = [1, 2, 5, 10, 20];

export const QuantityDialog = memo(function QuantityDialog({
  isOpen,
  item,
  onConfirm,
  onClose,
}: {
  isOpen: boolean;
  item: CartLineInput | null;
  onConfirm: (quantity: number) => void;
  onClose: () => void;
}) {
  const [text, setText] = useState("1");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!isOpen || !item) return;
    setText(String(item.quantity));
    const t = window.setTimeout(() => field.current?.select(), 0);
    return () => window.clearTimeout(t);
    // Opens with the line's quantity; later changes of the line do not reset the entry.
  }, [isOpen]);
  if (!isOpen || !item) return null;
  const value = readQuantity(text);
  const error = pieceError(text);
  const confirm = () => {
    if (error === null) onConfirm(value);
  };
  return (
    <PosDialog title="Adet Belirle [F2]" subtitle={`${item.product_name} (${item.sku})`} onClose={onClose} testId="quantity-dialog">
      <form
        noValidate
        className="space-y-4 p-5"
        onSubmit={(e) => {
          e.preventDefault();
          confirm();
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            onClose();
          }
        }}
      >
        <label className="block text-sm font-medium text-zinc-700" htmlFor="quantity-input">
          Satış Miktarı (Adet)
        </label>
        <div className="flex items-center gap-2">
          <button type="button" aria-label="Azalt" onClick={() => setText(String(Math.max(1, value - 1)))} className="rounded-lg border border-zinc-200 p-2">
            <Minus className="size-4" aria-hidden />
          </button>
          <NumberField
            ref={field}
            id="quantity-input"
            autoFocus
            value={text}
            onChange={setText}
            className="w-full rounded-lg border border-zinc-200 px-3 py-2 text-center text-2xl font-bold"
          />
          <button type="button" aria-label="Artır" onClick={() => setText(String(Math.min(9999, value + 1)))} className="rounded-lg border border-zinc-200 p-2">
            <Plus className="size-4" aria-hidden />
          </button>
        </div>
        {error && (
          <p className="text-sm font-semibold text-red-600" role="alert" data-testid="quantity-error">
            {error}
          </p>
        )}
        <div className="flex gap-2">
          {PRESETS.map((n) => (
            <button key={n} type="button" onClick={() => setText(String(n))} className="flex-1 rounded-lg border border-zinc-200 py-1.5 text-sm hover:bg-zinc-50">
              {n}x
            </button>
          ))}
        </div>
        <div className="flex justify-between rounded-lg bg-zinc-50 px-3 py-2 text-sm">
          <span className="text-zinc-500">Yeni Satır Toplamı:</span>
          <span className="font-semibold" data-testid="quantity-total">
            {formatKurus(item.unit_price * value)}
          </span>
        </div>
        <div className="flex justify-end gap-2">
          <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm">
            İptal (ESC)
          </button>
          <button type="submit" disabled={error !== null} className="rounded-lg bg-[#A66B49] px-4 py-2 text-sm font-semibold text-white disabled:opacity-40">
            Onayla (Enter)
          </button>
        </div>
      </form>
    </PosDialog>
  );
});
