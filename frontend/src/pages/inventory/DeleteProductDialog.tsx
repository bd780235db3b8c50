// Asking before a product leaves the active list. The question says what
// will happen: a product with history (sold, invoiced, moved, counted) is
// only deactivated and keeps its stock rows, barcodes and document lines;
// one without history is deleted for good.
import { useCallback, useState } from "react";
import { commands, isDesktopShell, type ProductListRow } from "../../bridge";
import { LoadError, useLoaded } from "../../components/loaded";
import { Modal } from "../../components/modal/Modal";
import { quantityText, unitText } from "./inventoryLogic";

export const DEACTIVATE_TEXT = "Pasifleştir (Geçmişi Korunur)";
export const DELETE_TEXT = "Kalıcı Olarak Sil";

export function DeleteProductDialog({
  product,
  onConfirm,
  onClose,
}: {
  product: ProductListRow;
  // Whether the product had history (it is then only deactivated).
  onConfirm: (hasHistory: boolean) => Promise<void>;
  onClose: () => void;
}) {
  const [busy, setBusy] = useState(false);
  const loadHistory = useCallback(
    async (): Promise<boolean> => (isDesktopShell() ? commands.erpProductHasHistory(product.id) : true),
    [product.id],
  );
  const history = useLoaded(loadHistory, true);
  const known = !history.loading && history.error === null;
  const kept = history.data;
  const run = async () => {
    setBusy(true);
    try {
      await onConfirm(kept);
    } finally {
      setBusy(false);
    }
  };
  const action = kept ? DEACTIVATE_TEXT : DELETE_TEXT;
  return (
    <Modal title="Ürünü Kaldır" onClose={() => !busy && onClose()} testId="product-delete-dialog">
      <LoadError what="Ürünün geçmişi" error={history.error} onRetry={() => void history.reload()} />
      {known && (
        <p className="text-sm text-zinc-700" data-testid="product-delete-question">
          {kept
            ? "Bu ürünün geçmişi var (satış, fatura, transfer veya sayım). Ürün silinmez, pasifleştirilir: stok satırları, barkodları ve belge satırları korunur; Ayarlar › Katalog'dan yeniden etkinleştirilebilir."
            : "Bu ürünün hiçbir geçmişi yok. Ürün, stok satırları ve barkodlarıyla birlikte kalıcı olarak silinecek; bu işlem geri alınamaz."}
        </p>
      )}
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
          title={kept ? "Ürünü pasifleştirir; stok, barkod ve belge satırları korunur" : "Ürünü stok satırları ve barkodlarıyla kalıcı olarak siler"}
          disabled={busy || !known}
          onClick={() => void run()}
          className="rounded-lg bg-red-600 px-4 py-2 text-sm font-semibold text-white hover:bg-red-700 disabled:opacity-60"
        >
          {busy ? "Kaldırılıyor..." : action}
        </button>
      </div>
    </Modal>
  );
}
