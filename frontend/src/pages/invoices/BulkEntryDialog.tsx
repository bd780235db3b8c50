// Many invoice lines at once: a quick table, or rows pasted out of a
// spreadsheet or a text. Goods the catalog does not know become new products.
import { ClipboardPaste, Table2, Trash2 } from "lucide-react";
import { useState } from "react";
import type { InvoiceType } from "../../bridge/types";
import { Modal } from "../../components/modal/Modal";
import { useToast } from "../../components/notices";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import {
  type BulkRow,
  bulkTotal,
  emptyBulkRow,
  emptyBulkRows,
  isValidRow,
  parsePasted,
  rowAmount,
  toFormLines,
  withBarcode,
  withPurchasePrice,
} from "./bulkEntry";
import { NumberCell } from "../../components/NumberCell";
import { formatKurus, kurusInputText, parseLira } from "../../lib/money";
import { type FormLine, type ReferenceLists, VAT_CHOICES } from "./formLogic";

// An amount cell: kuruş, read and shown as typed lira.
const money = { parse: parseLira, format: kurusInputText, refusal: "Tutar okunamadı" } as const;

const cellInput = "w-full rounded-md border border-zinc-200 bg-white px-2 py-1 text-sm focus:border-zinc-400 focus:outline-none";
const PASTE_HINT = "8690000000001\tKeten Gömlek Beyaz\t10\t250,00\t449,90\nKot Pantolon Mavi\t5\t400\t799";

export function BulkEntryDialog({
  type,
  refs,
  onClose,
  onTake,
}: {
  type: InvoiceType;
  refs: ReferenceLists;
  onClose: () => void;
  onTake: (lines: FormLine[]) => void;
}) {
  const toast = useToast();
  const [rows, setRows] = useState<BulkRow[]>(() => emptyBulkRows(5));
  const [mode, setMode] = useState<"TABLE" | "PASTE">("TABLE");
  const [text, setText] = useState("");
  const valid = rows.filter(isValidRow).length;
  const sale = type === "SALE";

  const [problems, setProblems] = useState<string[]>([]);
  // The table's cells whose text cannot be read: nothing is taken while one is left.
  const [unread, setUnread] = useState<Set<string>>(() => new Set());
  const cell = (id: string, field: string, v: number | null, apply: (r: BulkRow, n: number) => BulkRow) => {
    const key = `${id}:${field}`;
    setUnread((s) => {
      if (v === null === s.has(key)) return s;
      const next = new Set(s);
      if (v === null) next.add(key);
      else next.delete(key);
      return next;
    });
    if (v !== null) setRow(id, (x) => apply(x, v));
  };
  const setRow = (id: string, update: (r: BulkRow) => BulkRow) => setRows((rs) => rs.map((r) => (r.id === id ? update(r) : r)));

  const parse = () => {
    const { rows: parsed, problems } = parsePasted(text, refs.products);
    setProblems(problems);
    if (problems.length > 0) {
      toast.error("Okunamayan Hücreler", `${problems.length} hücre okunamadı; satırlar alınmadı. Metni düzeltip yeniden ayrıştırın.`);
      return;
    }
    if (parsed.length === 0) {
      toast.warning("Ayrıştırma Yapılamadı", "Lütfen en az bir ürün adı içeren metin veya Excel satırları yapıştırın.");
      return;
    }
    setRows(parsed);
    setMode("TABLE");
    toast.success("Satırlar Ayrıştırıldı", `${parsed.length} adet ürün başarıyla listeye aktarıldı.`);
  };

  const take = () => {
    if (unread.size > 0) {
      toast.error("Okunamayan Hücreler", "Kırmızı işaretli miktar veya fiyatları düzeltin (örnek: 1.234,56 veya 1234,56).");
      return;
    }
    const lines = toFormLines(rows, type, refs);
    if (lines.length === 0) {
      toast.warning("Geçerli Ürün Yok", "Lütfen en az bir satırda ürün adı ve miktar girin.");
      return;
    }
    onTake(lines);
    toast.success("Ürünler Faturaya Eklendi", `${lines.length} kalem ürün ${sale ? "satış" : "alış"} faturası satırlarına aktarıldı.`);
  };

  const modeButton = (value: "TABLE" | "PASTE", label: string, Icon: typeof Table2) => (
    <button
      type="button"
      onClick={() => setMode(value)}
      className={`flex items-center gap-1.5 px-3 py-1.5 text-sm font-medium ${mode === value ? "bg-zinc-900 text-white" : "bg-white text-zinc-700"}`}
    >
      <Icon size={14} /> {label}
    </button>
  );

  return (
    <Modal
      title="Toplu Ürün & Mal Girişi"
      subtitle={`${sale ? "Faturadaki" : "Alış faturasındaki"} ürünleri topluca girin; sistemde olmayan ürünler otomatik olarak ürün kataloğuna kaydedilir.`}
      onClose={onClose}
      wide
      testId="bulk-entry"
    >
      <div className="space-y-4">
        <div className="flex overflow-hidden rounded-lg border border-zinc-200 w-fit">
          {modeButton("TABLE", "Hızlı Tablo", Table2)}
          {modeButton("PASTE", "Excel'den Yapıştır", ClipboardPaste)}
        </div>

        {mode === "PASTE" ? (
          <div className="space-y-3">
            <div className="font-semibold text-zinc-800">Excel veya Metin Verilerini Yapıştırın</div>
            <p className="text-sm text-zinc-600">
              Excel tablonuzdan kopyaladığınız satırları aşağıdaki kutuya yapıştırın. Sütun sırası:{" "}
              <b>Barkod (opsiyonel) • Ürün Adı • Miktar • Alış Fiyatı • Satış Fiyatı</b>
            </p>
            <textarea rows={10} value={text} onChange={(e) => setText(e.target.value)} placeholder={PASTE_HINT} className={`${cellInput} font-mono`} data-testid="bulk-paste" />
            {problems.length > 0 && (
              <ul role="alert" className="space-y-0.5 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-xs text-red-800" data-testid="bulk-problems">
                {problems.map((p) => (
                  <li key={p} data-testid="bulk-problem">
                    {p}
                  </li>
                ))}
              </ul>
            )}
            <button type="button" className={actionButton} disabled={text.trim() === ""} onClick={parse}>
              Ayrıştır ve Tabloya Aktar
            </button>
          </div>
        ) : (
          <div className="space-y-3">
            <div className="flex flex-wrap items-center gap-2 text-sm">
              <button type="button" className={secondaryButton} onClick={() => setRows((rs) => [...rs, emptyBulkRow()])}>
                + Satır Ekle
              </button>
              <button type="button" className={secondaryButton} onClick={() => setRows((rs) => [...rs, ...emptyBulkRows(5)])}>
                +5 Satır
              </button>
              <button
                type="button"
                className={secondaryButton}
                onClick={() =>
                  setRows((rs) => {
                    const kept = rs.filter((r) => r.name.trim() !== "");
                    return kept.length > 0 ? kept : [emptyBulkRow()];
                  })
                }
              >
                Boşları Temizle
              </button>
              <span className="ml-2 text-zinc-500">KDV Uygula:</span>
              {[...VAT_CHOICES].reverse().map((c) => (
                <button key={c.value} type="button" className={secondaryButton} onClick={() => setRows((rs) => rs.map((r) => ({ ...r, tax_rate: c.value })))}>
                  {c.label}
                </button>
              ))}
            </div>
            <div className="max-h-[50vh] overflow-auto rounded-xl border border-zinc-200">
              <table className="w-full text-left text-sm" data-testid="bulk-table">
                <thead className="sticky top-0 bg-zinc-50 text-xs text-zinc-500">
                  <tr>
                    <th className="px-2 py-2">#</th>
                    <th className="w-40 px-2 py-2">Barkod</th>
                    <th className="min-w-40 px-2 py-2">Ürün Adı</th>
                    <th className="w-28 px-2 py-2">Stok Kodu</th>
                    <th className="w-20 px-2 py-2">Miktar</th>
                    <th className="w-28 px-2 py-2">Alış Fiyatı (TL)</th>
                    <th className="w-24 px-2 py-2">KDV (%)</th>
                    <th className="w-28 px-2 py-2">Satış Fiyatı (TL)</th>
                    <th className="px-2 py-2 text-right">Tutar (TL)</th>
                    <th className="px-2 py-2" />
                  </tr>
                </thead>
                <tbody>
                  {rows.map((r, i) => (
                    <tr key={r.id} className="border-t border-zinc-100" data-testid="bulk-row">
                      <td className="px-2 py-1 text-zinc-500">{i + 1}</td>
                      <td className="px-2 py-1">
                        <input value={r.barcode} onChange={(e) => setRow(r.id, (x) => withBarcode(x, e.target.value, refs.products))} className={`${cellInput} font-mono`} data-testid="bulk-barcode" />
                      </td>
                      <td className="px-2 py-1">
                        <div className="flex items-center gap-1.5">
                          <input value={r.name} onChange={(e) => setRow(r.id, (x) => ({ ...x, name: e.target.value }))} className={cellInput} data-testid="bulk-name" />
                          <span className={`rounded px-1.5 py-0.5 text-[10px] font-semibold ${r.is_existing ? "bg-emerald-50 text-emerald-700" : "bg-amber-50 text-amber-700"}`} data-testid="bulk-badge">
                            {r.is_existing ? "Kayıtlı" : "Yeni"}
                          </span>
                        </div>
                      </td>
                      <td className="px-2 py-1">
                        <input value={r.code} placeholder="Otomatik" onChange={(e) => setRow(r.id, (x) => ({ ...x, code: e.target.value }))} className={cellInput} data-testid="bulk-code" />
                      </td>
                      <td className="px-2 py-1">
                        <NumberCell value={r.quantity} onValue={(v) => cell(r.id, "quantity", v, (x, n) => ({ ...x, quantity: n }))} className={cellInput} data-testid="bulk-quantity" />
                      </td>
                      <td className="px-2 py-1">
                        <NumberCell value={r.purchase_price} {...money} onValue={(v) => cell(r.id, "purchase", v, withPurchasePrice)} className={cellInput} data-testid="bulk-purchase" />
                      </td>
                      <td className="px-2 py-1">
                        <select value={r.tax_rate} onChange={(e) => setRow(r.id, (x) => ({ ...x, tax_rate: Number(e.target.value) }))} className={cellInput} data-testid="bulk-rate">
                          {VAT_CHOICES.map((c) => (
                            <option key={c.value} value={c.value}>
                              {c.label}
                            </option>
                          ))}
                        </select>
                      </td>
                      <td className="px-2 py-1">
                        <NumberCell value={r.sale_price} {...money} onValue={(v) => cell(r.id, "sale", v, (x, n) => ({ ...x, sale_price: n }))} className={cellInput} data-testid="bulk-sale" />
                      </td>
                      <td className="px-2 py-1 text-right" data-testid="bulk-amount">
                        {formatKurus(rowAmount(r, type))}
                      </td>
                      <td className="px-2 py-1">
                        {rows.length > 1 && (
                          <button type="button" title="Satırı Sil" aria-label="Satırı Sil" onClick={() => setRows((rs) => rs.filter((x) => x.id !== r.id))} className="rounded p-1 text-zinc-400 hover:text-red-600">
                            <Trash2 size={15} />
                          </button>
                        )}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </div>
        )}

        <div className="flex flex-wrap items-center justify-between gap-3 border-t border-zinc-100 pt-3 text-sm">
          <div className="flex gap-6">
            <span>
              Geçerli Ürün Sayısı: <b data-testid="bulk-valid">{valid} Kalem</b>
            </span>
            <span>
              Toplam Tutar: <b data-testid="bulk-total">{formatKurus(bulkTotal(rows, type))}</b>
            </span>
          </div>
          <div className="flex gap-2">
            <button type="button" className={secondaryButton} onClick={onClose}>
              Vazgeç
            </button>
            <button type="button" className={actionButton} disabled={valid === 0} onClick={take}>
              Faturaya Aktar ({valid} Kalem)
            </button>
          </div>
        </div>
      </div>
    </Modal>
  );
}
