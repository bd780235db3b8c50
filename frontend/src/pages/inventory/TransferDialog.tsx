// Moving stock between two warehouses in one document. What it knows and
// does is useTransfer's; this draws it.
import { Minus, Plus, Trash2 } from "lucide-react";
import { LoadError } from "../../components/loaded";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { quantityText } from "./inventoryLogic";
import { QuantityInput } from "./QuantityInput";
import { decreasedQuantity, setTransferQuantity, sourceStockOf } from "./stockLogic";
import { type TransferDialogProps, useTransfer } from "./useTransfer";

export type { TransferRequest } from "./stockLogic";

export function TransferDialog(props: TransferDialogProps) {
  const { products, warehouses, onClose } = props;
  const {
    source,
    target,
    setTarget,
    changeSource,
    items,
    setItems,
    notes,
    setNotes,
    search,
    setSearch,
    busy,
    sourceRead,
    map,
    typedQuantity,
    add,
    canSubmit,
    total,
    matches,
    listed,
    submit,
  } = useTransfer(props);

  // The target list leaves out the source; the source list offers every
  // warehouse, so choosing the target as source moves the target instead.
  const warehouseOptions = (disabledId: string, placeholder: string) => (
    <>
      <option value="" disabled>
        {placeholder}
      </option>
      {warehouses.map((w) => (
        <option key={w.id} value={w.id} disabled={w.id === disabledId}>
          {w.is_default ? `${w.name} (Varsayılan Depo)` : w.name}
        </option>
      ))}
    </>
  );

  return (
    <Modal
      title="Depolar Arası Toplu Stok Transferi"
      subtitle="Kaynak depodan hedef depoya ürünleri tek tek veya toplu olarak sevk edin"
      onClose={onClose}
      wide
      testId="transfer-dialog"
    >
      <div className="grid grid-cols-2 gap-3">
        <label className={labelClass}>
          Çıkış Deposu (Kaynak) *
          <select name="source" className={fieldClass} value={source} onChange={(e) => changeSource(e.target.value)}>
            {warehouseOptions("", "Kaynak Depo Seçiniz...")}
          </select>
        </label>
        <label className={labelClass}>
          Varış Deposu (Hedef) *
          <select name="target" className={fieldClass} value={target} onChange={(e) => setTarget(e.target.value)}>
            {warehouseOptions(source, "Hedef Depo Seçiniz...")}
          </select>
        </label>
      </div>

      <div className="mt-3">
        <LoadError what="Kaynak depo stokları" error={sourceRead.error} onRetry={() => void sourceRead.reload()} />
      </div>
      <div className="mt-4 grid grid-cols-2 gap-3">
        <select
          aria-label="Ürün seç"
          className={fieldClass}
          value=""
          onChange={(e) => {
            const p = products.find((x) => x.id === e.target.value);
            if (p) add(p);
          }}
        >
          <option value="">Transfer Listesine Ürün Seçip Ekleyin...</option>
          {products.map((p) => (
            <option key={p.id} value={p.id}>
              {`${p.name} (${p.code}) — Kaynak Stok: ${quantityText(sourceStockOf(map, p))} ${p.unit_code || "Adet"}`}
            </option>
          ))}
        </select>
        <div className="relative">
          <input
            type="search"
            className={fieldClass}
            placeholder="Ad veya barkod ile ara..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          {matches.length > 0 && (
            <ul className="absolute z-10 mt-1 w-full rounded-lg border border-zinc-200 bg-white shadow-lg">
              {matches.map((p) => (
                <li key={p.id} className="flex items-center justify-between gap-2 px-3 py-2 text-xs" data-testid="transfer-match">
                  <div>
                    <p className="font-semibold text-zinc-900">{p.name}</p>
                    <p className="text-zinc-500">
                      Kod: {p.code}
                      {p.barcode ? ` | Barkod: ${p.barcode}` : ""}
                    </p>
                    <p className="text-zinc-500">
                      Kaynak: {quantityText(sourceStockOf(map, p))} {p.unit_code || "Adet"}
                    </p>
                  </div>
                  <button type="button" onClick={() => add(p)} className="rounded bg-zinc-900 px-2 py-1 font-semibold text-white">
                    {listed.has(p.id) ? "+1 Ekle" : "Listeye Ekle"}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      </div>

      <div className="mt-4 rounded-xl border border-zinc-200">
        <div className="flex items-center justify-between border-b border-zinc-100 px-4 py-2">
          <h3 className="text-sm font-semibold text-zinc-900">Transfer Listesi ({items.length} Ürün)</h3>
          {items.length > 0 && (
            <button type="button" onClick={() => setItems([])} className="text-xs font-semibold text-red-600">
              Listeyi Temizle
            </button>
          )}
        </div>
        {items.length === 0 ? (
          <div className="px-4 py-8 text-center text-sm text-zinc-500">
            <p className="font-semibold">Henüz transfer edilecek ürün eklenmedi</p>
            <p className="mt-1">Yukarıdaki seçim kutusundan veya arama çubuğundan ürün ekleyin</p>
          </div>
        ) : (
          <table className="w-full text-sm">
            <thead>
              <tr className="text-left text-xs text-zinc-500">
                <th className="px-3 py-2">#</th>
                <th className="px-3 py-2">Ürün</th>
                <th className="px-3 py-2">Kaynak Depo Stok</th>
                <th className="px-3 py-2">Miktar</th>
                <th className="px-3 py-2">Birim</th>
                <th className="px-3 py-2">Transfer Sonrası</th>
                <th className="px-3 py-2" />
              </tr>
            </thead>
            <tbody>
              {items.map((item, i) => (
                <tr
                  key={item.productId}
                  className={`border-t border-zinc-100 ${item.quantity > item.sourceStock ? "bg-red-50" : ""}`}
                  data-testid="transfer-item"
                  data-over={item.quantity > item.sourceStock ? "1" : "0"}
                >
                  <td className="px-3 py-2 text-zinc-500">{i + 1}</td>
                  <td className="px-3 py-2">
                    <p className="font-medium text-zinc-900">{item.name}</p>
                    <p className="font-mono text-xs text-zinc-500">{item.code}</p>
                  </td>
                  <td className="px-3 py-2" data-testid="transfer-source-stock">
                    {quantityText(item.sourceStock)}
                  </td>
                  <td className="px-3 py-2">
                    <div className="flex items-center gap-1">
                      <button
                        type="button"
                        aria-label="Azalt"
                        onClick={() => setItems((l) => setTransferQuantity(l, item.productId, decreasedQuantity(item.quantity)))}
                        className="rounded border border-zinc-200 p-1"
                      >
                        <Minus className="size-3" aria-hidden />
                      </button>
                      <QuantityInput
                        label="Transfer miktarı"
                        className="w-20 rounded border border-zinc-200 px-2 py-1 text-right"
                        value={item.quantity}
                        onValue={(q) => typedQuantity(item.productId, q)}
                      />
                      <button
                        type="button"
                        aria-label="Artır"
                        onClick={() => setItems((l) => setTransferQuantity(l, item.productId, item.quantity + 1))}
                        className="rounded border border-zinc-200 p-1"
                      >
                        <Plus className="size-3" aria-hidden />
                      </button>
                    </div>
                  </td>
                  <td className="px-3 py-2">{item.unit}</td>
                  <td className="px-3 py-2">{quantityText(item.sourceStock - item.quantity)}</td>
                  <td className="px-3 py-2 text-right">
                    <button
                      type="button"
                      title="Listeden Kaldır"
                      aria-label="Listeden Kaldır"
                      onClick={() => setItems((l) => l.filter((x) => x.productId !== item.productId))}
                      className="rounded p-1 text-red-600 hover:bg-red-50"
                    >
                      <Trash2 className="size-4" aria-hidden />
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>

      <label className={`${labelClass} mt-4`}>
        Açıklama / Sevk Notu
        <input className={fieldClass} placeholder="Transfer gerekçesi veya sevk notu..." value={notes} onChange={(e) => setNotes(e.target.value)} />
      </label>
      <div className="mt-4 flex flex-wrap items-center justify-between gap-3">
        <div className="flex gap-4 text-sm">
          <span>
            Kalem Çeşidi: <strong>{items.length}</strong> Kalem
          </span>
          <span>
            Toplam Miktar: <strong>{quantityText(total)}</strong> Birim
          </span>
          <span className="text-zinc-500">{items.length > 0 ? `${items.length} kalem ürün sevke hazır.` : "Transfer edilecek ürünleri seçiniz."}</span>
        </div>
        <div className="flex gap-2">
          <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700">
            Vazgeç
          </button>
          <button
            type="button"
            disabled={!canSubmit}
            onClick={() => void submit()}
            className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
          >
            {busy ? "Aktarılıyor..." : `Toplu Transferi Tamamla (${items.length} Kalem)`}
          </button>
        </div>
      </div>
    </Modal>
  );
}
