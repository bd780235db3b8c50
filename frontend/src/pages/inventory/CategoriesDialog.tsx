// The category list: add one by name, remove one after asking.
import { Trash2 } from "lucide-react";
import { type FormEvent, useState } from "react";
import type { CategoryRow } from "../../bridge";
import { fieldClass, Modal } from "../../components/modal/Modal";
import { DataTable } from "../../components/table/DataTable";
import { useWriteOnce } from "../../components/write";

export function CategoriesDialog({
  categories,
  counts,
  onAdd,
  onDelete,
  onClose,
}: {
  categories: CategoryRow[];
  counts: ReadonlyMap<string, number>;
  // Answers whether the name was taken (the input is then cleared).
  onAdd: (name: string) => Promise<boolean>;
  onDelete: (category: CategoryRow) => Promise<void>;
  onClose: () => void;
}) {
  const [name, setName] = useState("");
  const adding = useWriteOnce();
  const add = async (e: FormEvent) => {
    e.preventDefault();
    const trimmed = name.trim();
    if (trimmed === "") return;
    await adding.run({
      write: () => onAdd(trimmed),
      done: (taken) => {
        if (taken) setName("");
      },
      failed: () => {},
    });
  };
  return (
    <Modal title="Ürün Kategorileri" onClose={onClose} testId="categories-dialog">
      <form onSubmit={add} className="flex gap-2">
        <input
          className={`${fieldClass} mt-0`}
          placeholder="Yeni kategori adı (örn: Gıda, Aksesuar)..."
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <button type="submit" disabled={adding.busy} className="shrink-0 rounded-lg bg-zinc-900 px-4 text-sm font-semibold text-white disabled:opacity-60">
          {adding.busy ? "Ekleniyor..." : "Ekle"}
        </button>
      </form>
      <div className="mt-4">
        <DataTable<CategoryRow>
          columns={[
            { key: "name", header: "Kategori Adı", className: "text-zinc-900", cell: (c) => c.name },
            { key: "count", header: "Ürün Sayısı", numeric: true, className: "text-zinc-600", cell: (c) => counts.get(c.id) ?? 0 },
            {
              key: "delete",
              header: "Sil",
              actions: true,
              cell: (c) => (
                <button
                  type="button"
                  title="Kategoriyi Sil"
                  aria-label="Kategoriyi Sil"
                  onClick={() => void onDelete(c)}
                  className="rounded p-1 text-red-600 hover:bg-red-50"
                >
                  <Trash2 className="size-4" aria-hidden />
                </button>
              ),
            },
          ]}
          rows={categories}
          rowKey={(c) => c.id}
          rowTestId="category-row"
          empty="Henüz kategori yok."
        />
      </div>
      <div className="mt-5 flex justify-end">
        <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700">
          Kapat
        </button>
      </div>
    </Modal>
  );
}
