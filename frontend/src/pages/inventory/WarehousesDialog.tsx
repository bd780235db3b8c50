// The warehouse list: add one, remove one that is not the default.
import { Trash2 } from "lucide-react";
import { type FormEvent, useState } from "react";
import type { WarehouseRow } from "../../bridge";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { useWriteOnce } from "../../components/write";

export function WarehousesDialog({
  warehouses,
  onAdd,
  onDelete,
  onClose,
}: {
  warehouses: WarehouseRow[];
  // Answers whether the warehouse was made (the form is then cleared).
  onAdd: (name: string, code: string, isDefault: boolean) => Promise<boolean>;
  onDelete: (warehouse: WarehouseRow) => Promise<void>;
  onClose: () => void;
}) {
  const [name, setName] = useState("");
  const [code, setCode] = useState("");
  const [isDefault, setIsDefault] = useState(false);
  const adding = useWriteOnce();
  const busy = adding.busy;
  const add = async (e: FormEvent) => {
    e.preventDefault();
    if (name.trim() === "") return;
    await adding.run({
      write: () => onAdd(name.trim(), code.trim(), isDefault),
      done: (made) => {
        if (!made) return;
        setName("");
        setCode("");
        setIsDefault(false);
      },
      failed: () => {},
    });
  };
  return (
    <Modal title="Depo Yönetimi" subtitle="Depo ekleyin, düzenleyin ve varsayılan depoyu belirleyin" onClose={onClose} testId="warehouses-dialog">
      <form onSubmit={add} className="space-y-3 rounded-xl border border-zinc-200 p-4">
        <h3 className="text-sm font-semibold text-zinc-900">Yeni Depo Tanımla</h3>
        <div className="grid grid-cols-2 gap-3">
          <label className={labelClass}>
            Depo Adı <span className="text-red-600">*</span>
            <input name="warehouseName" className={fieldClass} placeholder="Örn: 1. Depo, 2. Depo, Mağaza" value={name} onChange={(e) => setName(e.target.value)} />
          </label>
          <label className={labelClass}>
            Depo Kodu
            <input name="warehouseCode" className={fieldClass} placeholder="Örn: DEP-02 (Boşsa otomatik)" value={code} onChange={(e) => setCode(e.target.value)} />
          </label>
        </div>
        <label className="flex items-center gap-2 text-sm text-zinc-700">
          <input type="checkbox" checked={isDefault} onChange={(e) => setIsDefault(e.target.checked)} />
          Varsayılan Ana Depo Yap
        </label>
        <button
          type="submit"
          disabled={busy || name.trim() === ""}
          className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
        >
          {busy ? "Ekleniyor..." : "Depo Ekle"}
        </button>
      </form>
      <h3 className="mt-5 text-sm font-semibold text-zinc-900">Kayıtlı Depolar ({warehouses.length})</h3>
      {warehouses.length === 0 ? (
        <p className="mt-2 text-sm text-zinc-500">Henüz kayıtlı depo bulunmuyor.</p>
      ) : (
        <ul className="mt-2 divide-y divide-zinc-100 rounded-xl border border-zinc-200">
          {warehouses.map((w) => (
            <li key={w.id} className="flex items-center justify-between gap-3 px-4 py-2 text-sm" data-testid="warehouse-row">
              <div>
                <span className="font-mono text-xs text-zinc-500">{w.code}</span> <span className="font-medium text-zinc-900">{w.name}</span>
                <p className="text-xs text-zinc-400">ID: {w.id}</p>
              </div>
              {w.is_default ? (
                <span className="rounded bg-emerald-100 px-2 py-0.5 text-xs font-semibold text-emerald-700">Varsayılan</span>
              ) : (
                <button type="button" title="Depoyu Sil" aria-label="Depoyu Sil" onClick={() => void onDelete(w)} className="rounded p-1 text-red-600 hover:bg-red-50">
                  <Trash2 className="size-4" aria-hidden />
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      <div className="mt-5 flex justify-end">
        <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700">
          Kapat
        </button>
      </div>
    </Modal>
  );
}
