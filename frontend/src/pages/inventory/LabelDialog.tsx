// The price label preview of one product, printed through the web view.
import { useState } from "react";
import type { ProductListRow } from "../../bridge";
import { BarcodeImage } from "../../components/barcode/BarcodeImage";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { NumberCell } from "../../components/NumberCell";
import { formatKurus } from "../../lib/money";
import { parseWhole } from "../../lib/numbers";

// What the preview shows for a product without a barcode.
export const PLACEHOLDER_BARCODE = "8690000000005";

export function LabelDialog({
  product,
  onPrint,
  onClose,
}: {
  product: ProductListRow;
  onPrint: () => void;
  onClose: () => void;
}) {
  const [format, setFormat] = useState<"SHELF" | "PRODUCT">("SHELF");
  const [copies, setCopies] = useState(1);
  return (
    <Modal title="Barkod & Fiyat Etiketi Bas" onClose={onClose} testId="label-dialog">
      <div className="grid grid-cols-2 gap-3">
        <label className={labelClass}>
          Etiket Formatı
          <select className={fieldClass} value={format} onChange={(e) => setFormat(e.target.value as "SHELF" | "PRODUCT")}>
            <option value="SHELF">Raf Etiketi (50x30 mm)</option>
            <option value="PRODUCT">Ürün Etiketi (40x20 mm)</option>
          </select>
        </label>
        <label className={labelClass}>
          Kopya Sayısı
          <NumberCell
            className={fieldClass}
            value={copies}
            parse={parseWhole}
            refusal="Kopya sayısı tam sayı olmalı"
            onValue={(n) => {
              if (n !== null) setCopies(Math.max(1, n));
            }}
          />
        </label>
      </div>
      <div className="mt-4 rounded-xl border border-zinc-200 p-4" data-testid="label-preview">
        <p className="text-xs font-semibold text-zinc-500">Baskı Önizlemesi (TSPL / ZPL Şablonu)</p>
        <div className="mt-3 flex flex-col items-center gap-1 rounded-lg border border-dashed border-zinc-300 bg-white p-3">
          <p className="text-sm font-bold text-zinc-900">{product.name}</p>
          <p className="text-xs text-zinc-600">Kod: {product.code} | Menşei: TR</p>
          <BarcodeImage value={product.barcode || PLACEHOLDER_BARCODE} width={220} height={56} />
          <p className="text-xs text-zinc-500">KDV Dahil Satış Fiyatı</p>
          <p className="text-lg font-bold text-zinc-900">{formatKurus(product.sale_price)}</p>
        </div>
      </div>
      <div className="mt-5 flex justify-end gap-2">
        <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700">
          Kapat
        </button>
        <button type="button" onClick={onPrint} className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white">
          Yazıcıya Gönder
        </button>
      </div>
    </Modal>
  );
}
