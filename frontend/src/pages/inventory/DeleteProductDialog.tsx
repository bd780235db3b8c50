// Asking before a product leaves the active list.
import { useState } from "react";
import type { ProductListRow } from "../../bridge";
import { Modal } from "../../components/modal/Modal";
import { quantityText, unitText } from "./inventoryLogic";

export function DeleteProductDialog({
  product,
  onConfirm,
  onClose,
}: {
  product: ProductListRow;
  onConfirm: () => Promise<void>;
  onClose: () => void;
}) {
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    try {
      await onConfirm();
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title="Ürünü Sil / Kaldır" onClose={() => !busy && onClose()} testId="product-delete-dialog">
      <p className="text-sm text-zinc-700">Bu ürünü aktif listeden kaldırmak istediğinize emin misiniz?</p>
      <div className="mt-4 space-y-1 rounded-lg border border-zinc-200 bg-zinc-50 p-3 text-sm">
        <p className="text-xs font-semibold text-zinc-500">Kaldırılacak Ürün:</p>
        <p className="font-semibold text-zinc-900">
          <span className="font-mono">{product.code}</span> — {product.name}
        </p>
        <p className="text-zinc-600">Kategori: {product.category_name || "-"}</p>
        <p className="text-zinc-600">
          Mevcut Depo Stoğu: {quantityText(product.total_stock)} {unitText(product)}
        </p>
      </div>
      <div className="mt-5 flex justify-end gap-2">
        <button type="button" disabled={busy} onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700 disabled:opacity-60">
          Vazgeç
        </button>
        <button
          type="button"
          disabled={busy}
          onClick={() => void run()}
          className="rounded-lg bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-700 disabled:opacity-60"
        >
          {busy ? "Kaldırılıyor..." : "Depo Stoğundan Kaldır"}
        </button>
      </div>
    </Modal>
  );
}
