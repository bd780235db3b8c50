// A model's colour × size matrix: the colours and sizes it has (read from
// the core), more of them typed as lists, and the pieces to add in each
// cell. Saving sends every cell in one call; the core makes the missing
// variants with their barcodes and adds the pieces to each variant's stock.
import { useEffect, useState } from "react";
import { type BatchCreateVariantsResult, commands, errorText, type MatrixTemplateInfo, type ProductListRow } from "../../bridge";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { useToast } from "../../components/notices";
import { quantityText } from "./inventoryLogic";
import { cellKey, existingStock, listText, matrixCells } from "./matrixLogic";

type Loading = { kind: "loading" } | { kind: "failed"; message: string } | { kind: "ready"; info: MatrixTemplateInfo };

export function MatrixDialog({
  product,
  onSaved,
  onClose,
}: {
  product: ProductListRow;
  onSaved: (result: BatchCreateVariantsResult) => void;
  onClose: () => void;
}) {
  const toast = useToast();
  const [loading, setLoading] = useState<Loading>({ kind: "loading" });
  const [colorText, setColorText] = useState("");
  const [sizeText, setSizeText] = useState("");
  const [typed, setTyped] = useState<Map<string, string>>(() => new Map());
  const [refusal, setRefusal] = useState("");
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    commands.getModelMatrix(product.id).then(
      (info) => {
        if (!live) return;
        setLoading({ kind: "ready", info });
        setColorText(info.available_colors.join(", "));
        setSizeText(info.available_sizes.join(", "));
      },
      (e: unknown) => live && setLoading({ kind: "failed", message: errorText(e) }),
    );
    return () => {
      live = false;
    };
  }, [product.id]);

  const colors = listText(colorText);
  const sizes = listText(sizeText);
  const stock = loading.kind === "ready" ? existingStock(loading.info) : new Map<string, number>();

  const save = async () => {
    if (busy || loading.kind !== "ready") return;
    const made = matrixCells(colors, sizes, typed, product.purchase_price ?? 0);
    if (!made.ok) {
      setRefusal(made.message);
      return;
    }
    setRefusal("");
    setBusy(true);
    try {
      const result = await commands.batchCreateMatrixVariants({ template_id: product.id, variants: made.cells });
      toast.success("Matris Kaydedildi", `"${product.name}": ${result.total_processed} varyant, ${quantityText(result.total_stock_added)} adet stok eklendi.`);
      onSaved(result);
    } catch (e) {
      toast.error("Matris Kaydedilemedi", errorText(e));
      setBusy(false);
    }
  };

  return (
    <Modal title="Renk × Beden Matrisi" subtitle={`${product.code} · ${product.name}`} onClose={onClose} wide testId="matrix-dialog">
      {loading.kind === "loading" && <p className="text-sm text-zinc-500">Model okunuyor...</p>}
      {loading.kind === "failed" && (
        <p className="rounded-lg bg-red-50 px-3 py-2 text-sm text-red-700" data-testid="matrix-error">
          Modelin varyantları okunamadı: {loading.message}. Ürün kartı "Varyantlı Ürün" türünde kaydedildiğinde matris açılır.
        </p>
      )}
      {loading.kind === "ready" && (
        <form
          onSubmit={(e) => {
            e.preventDefault();
            void save();
          }}
        >
          <div className="grid grid-cols-2 gap-3">
            <label className={labelClass}>
              Renkler (virgülle)
              <input className={fieldClass} value={colorText} onChange={(e) => setColorText(e.target.value)} placeholder="Siyah, Beyaz, Lacivert" data-testid="matrix-colors" />
            </label>
            <label className={labelClass}>
              Bedenler (virgülle)
              <input className={fieldClass} value={sizeText} onChange={(e) => setSizeText(e.target.value)} placeholder="S, M, L, XL" data-testid="matrix-sizes" />
            </label>
          </div>
          {colors.length > 0 && sizes.length > 0 && (
            <div className="mt-4 overflow-auto">
              <table className="text-sm" data-testid="matrix-grid">
                <thead>
                  <tr className="text-xs text-zinc-500">
                    <th className="px-2 py-1 text-left">Renk \ Beden</th>
                    {sizes.map((s) => (
                      <th key={s} className="px-2 py-1 text-right">
                        {s}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {colors.map((c) => (
                    <tr key={c}>
                      <th className="px-2 py-1 text-left font-medium text-zinc-800">{c}</th>
                      {sizes.map((s) => {
                        const key = cellKey(c, s);
                        const held = stock.get(key);
                        return (
                          <td key={s} className="px-1 py-1 text-right">
                            <input
                              className="w-20 rounded border border-zinc-200 px-2 py-1 text-right"
                              inputMode="numeric"
                              aria-label={`${c} ${s} adet`}
                              value={typed.get(key) ?? ""}
                              onChange={(e) => setTyped((m) => new Map(m).set(key, e.target.value))}
                              data-testid="matrix-cell"
                            />
                            {held !== undefined && <div className="text-[10px] text-zinc-500">Mevcut: {quantityText(held)}</div>}
                          </td>
                        );
                      })}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          {refusal !== "" && (
            <p className="mt-3 text-sm text-red-600" role="alert">
              {refusal}
            </p>
          )}
          <div className="mt-5 flex justify-end gap-2">
            <button type="button" onClick={onClose} className="rounded-lg border border-zinc-200 px-4 py-2 text-sm text-zinc-700">
              Vazgeç
            </button>
            <button type="submit" disabled={busy} className="rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60" data-testid="matrix-save">
              {busy ? "Kaydediliyor..." : "Matrisi Kaydet"}
            </button>
          </div>
        </form>
      )}
    </Modal>
  );
}
