// The form of a new purchase or sales invoice: its head, its lines (catalog
// products or new goods), the preview totals and the bulk entry.
import { Barcode, Layers, PackagePlus, Plus, Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import { fieldClass, labelClass, Modal } from "../../components/modal/Modal";
import { actionButton, secondaryButton } from "../../components/PagePlaceholder";
import { NumberCell } from "../../components/NumberCell";
import { localEan13 } from "../../lib/barcode";
import { formatKurus, kurusInputText, parseLira } from "../../lib/money";
import { parseWhole } from "../../lib/numbers";
import { BulkEntryDialog } from "./BulkEntryDialog";
import { mergeLines } from "./bulkEntry";
import {
  accountsFor,
  FALLBACK_UNITS,
  type FormLine,
  type InvoiceFormState,
  isNewLine,
  lineTotal,
  newProductLine,
  previewTotals,
  productLine,
  productPrice,
  type ReferenceLists,
  suggestedSalePrice,
  VAT_CHOICES,
} from "./formLogic";

// An amount cell: kuruş, read and shown as typed lira.
const money = { parse: parseLira, format: kurusInputText, refusal: "Tutar okunamadı" } as const;
const small = "rounded-md border border-zinc-200 bg-white px-2 py-1 text-sm focus:border-zinc-400 focus:outline-none";
const toolButton = "flex items-center gap-1.5 rounded-lg border border-zinc-200 bg-white px-3 py-1.5 text-xs font-semibold text-zinc-700 hover:bg-zinc-50";

export function InvoiceForm({
  form,
  refs,
  saving,
  savingText = null,
  onChange,
  onSave,
  onCancel,
}: {
  form: InvoiceFormState;
  refs: ReferenceLists;
  saving: boolean;
  // What the save is doing, while it makes the new products.
  savingText?: string | null;
  onChange: (update: (f: InvoiceFormState | null) => InvoiceFormState | null) => void;
  onSave: () => void;
  onCancel: () => void;
}) {
  const [bulkOpen, setBulkOpen] = useState(false);
  // The catalog's ids, gathered once for every line's choice.
  const productIds = useMemo(() => new Set(refs.products.map((p) => p.id)), [refs.products]);
  // The number fields whose text cannot be read; the invoice is not saved while one is left.
  const [unread, setUnread] = useState<Set<string>>(() => new Set());
  const readCell = (key: string, v: number | null, apply: (n: number) => void) => {
    setUnread((s) => {
      if ((v === null) === s.has(key)) return s;
      const next = new Set(s);
      if (v === null) next.add(key);
      else next.delete(key);
      return next;
    });
    if (v !== null) apply(v);
  };
  const save = () => {
    if (unread.size > 0) {
      setRefusal("Kırmızı işaretli miktar veya fiyatları düzeltin (örnek: 1.234,56 veya 1234,56).");
      return;
    }
    setRefusal(null);
    onSave();
  };
  const [refusal, setRefusal] = useState<string | null>(null);
  const sale = form.type === "SALE";
  const accounts = accountsFor(refs.accounts, form.type);
  const units = refs.units.length > 0 ? refs.units : FALLBACK_UNITS;
  const totals = previewTotals(form.lines);

  const set = (patch: Partial<InvoiceFormState>) => onChange((f) => (f ? { ...f, ...patch } : f));
  const setLine = (i: number, patch: Partial<FormLine>) =>
    onChange((f) => (f ? { ...f, lines: f.lines.map((l, j) => (j === i ? { ...l, ...patch } : l)) } : f));
  const addLines = (lines: FormLine[]) => onChange((f) => (f ? { ...f, lines: [...f.lines, ...lines] } : f));
  const removeLine = (i: number) => onChange((f) => (f && f.lines.length > 1 ? { ...f, lines: f.lines.filter((_, j) => j !== i) } : f));

  const chooseProduct = (i: number, id: string) => {
    const p = refs.products.find((x) => x.id === id);
    if (!p) return;
    setLine(i, { product_id: p.id, product_name: p.name, unit_price: productPrice(p, form.type), tax_rate: p.vat_rate });
  };

  const typeUnitPrice = (i: number, line: FormLine, price: number) => {
    const patch: Partial<FormLine> = { unit_price: price };
    if (isNewLine(line) && !(line.sale_price && line.sale_price > 0)) patch.sale_price = suggestedSalePrice(price, form.type);
    setLine(i, patch);
  };

  return (
    <Modal
      title={`Yeni ${sale ? "Satış Faturası" : "Alış Faturası (Mal Girişi)"}`}
      onClose={onCancel}
      wide
      testId="invoice-form"
    >
      <div className="space-y-5">
        <div className="grid gap-4 md:grid-cols-5">
          <label className={labelClass}>
            Fatura No
            <input required value={form.invoiceNo} onChange={(e) => set({ invoiceNo: e.target.value })} className={fieldClass} data-testid="form-invoice-no" />
          </label>
          <label className={labelClass}>
            Fatura Tarihi
            <input type="date" required value={form.issueDate ?? ""} onChange={(e) => set({ issueDate: e.target.value })} className={fieldClass} data-testid="form-issue-date" />
          </label>
          <label className={labelClass}>
            Cari Hesap ({sale ? "Müşteri" : "Tedarikçi"})
            <select required value={form.accountId} onChange={(e) => set({ accountId: e.target.value })} className={fieldClass} data-testid="form-account">
              {form.accountId === "" && <option value="">—</option>}
              {accounts.map((a) => (
                <option key={a.id} value={a.id}>
                  {a.name} ({a.code})
                </option>
              ))}
            </select>
          </label>
          <label className={labelClass}>
            {sale ? "Çıkış Deposu" : "Giriş Yapılacak Depo"}
            <select required value={form.warehouseId} onChange={(e) => set({ warehouseId: e.target.value })} className={fieldClass} data-testid="form-warehouse">
              {form.warehouseId === "" && <option value="">—</option>}
              {refs.warehouses.map((w) => (
                <option key={w.id} value={w.id}>
                  {w.name} ({w.code})
                </option>
              ))}
            </select>
          </label>
          <label className={labelClass}>
            Fatura Notu
            <input value={form.notes} onChange={(e) => set({ notes: e.target.value })} placeholder="İrsaliye ref vb..." className={fieldClass} data-testid="form-notes" />
          </label>
        </div>

        <div className="rounded-xl border border-zinc-200">
          <div className="flex flex-wrap items-center justify-between gap-2 border-b border-zinc-100 px-4 py-3">
            <div className="text-sm font-semibold text-zinc-800">
              Fatura Kalemleri & Ürünler <span className="ml-2 rounded bg-zinc-100 px-2 py-0.5 text-xs" data-testid="form-line-count">{form.lines.length} Kalem</span>
            </div>
            <div className="flex flex-wrap gap-2">
              <button type="button" className={toolButton} onClick={() => setBulkOpen(true)}>
                <Layers size={14} /> Toplu Ürün Girişi
              </button>
              <button type="button" className={toolButton} title="Kataloğa Yeni Bir Ürün Tanımlayarak Satır Ekle" onClick={() => addLines([newProductLine(refs)])}>
                <PackagePlus size={14} /> + Yeni Ürün Ekle
              </button>
              <button type="button" className={toolButton} title="Mevcut Ürünlerden Satır Ekle" onClick={() => addLines([productLine(refs.products[0], form.type)])}>
                <Plus size={14} /> Mevcut Ürün Ekle
              </button>
            </div>
          </div>
          <table className="w-full text-left text-sm">
            <thead className="bg-zinc-50 text-xs text-zinc-500">
              <tr>
                <th className="px-3 py-2">Ürün</th>
                <th className="w-24 px-3 py-2">Miktar</th>
                <th className="w-32 px-3 py-2 text-right">Birim Fiyat (TL)</th>
                <th className="w-24 px-3 py-2">KDV (%)</th>
                <th className="w-32 px-3 py-2 text-right">Satır Toplamı</th>
                <th className="w-10 px-3 py-2" />
              </tr>
            </thead>
            <tbody>
              {form.lines.map((line, i) => (
                <tr key={`${line.product_id}-${i}`} className="border-t border-zinc-100 align-top" data-testid="form-line">
                  <td className="px-3 py-2">
                    {isNewLine(line) ? (
                      <NewProductCell line={line} refs={refs} units={units} onChange={(patch) => setLine(i, patch)} onRead={(field, v, apply) => readCell(`${i}:${field}`, v, apply)} />
                    ) : (
                      <select value={line.product_id} onChange={(e) => chooseProduct(i, e.target.value)} className={`${small} w-full`} data-testid="line-product">
                        {line.product_id === "" && <option value="">—</option>}
                        {!productIds.has(line.product_id) && line.product_id !== "" && (
                          <option value={line.product_id}>{line.product_name}</option>
                        )}
                        {refs.products.map((p) => (
                          <option key={p.id} value={p.id}>
                            {p.name} ({p.code})
                          </option>
                        ))}
                      </select>
                    )}
                  </td>
                  <td className="px-3 py-2">
                    <NumberCell value={line.quantity} onValue={(v) => readCell(`${i}:quantity`, v, (n) => setLine(i, { quantity: n }))} className={`${small} w-full`} data-testid="line-quantity" />
                  </td>
                  <td className="px-3 py-2">
                    <NumberCell value={line.unit_price} {...money} onValue={(v) => readCell(`${i}:price`, v, (n) => typeUnitPrice(i, line, n))} className={`${small} w-full text-right`} data-testid="line-price" />
                  </td>
                  <td className="px-3 py-2">
                    <select value={line.tax_rate} onChange={(e) => setLine(i, { tax_rate: Number(e.target.value) })} className={`${small} w-full`} data-testid="line-rate">
                      {VAT_CHOICES.map((c) => (
                        <option key={c.value} value={c.value}>
                          {c.label}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td className="px-3 py-2 text-right font-medium" data-testid="line-total">
                    {formatKurus(lineTotal(line))}
                  </td>
                  <td className="px-3 py-2">
                    <button type="button" aria-label="Satırı Sil" disabled={form.lines.length <= 1} onClick={() => removeLine(i)} className="rounded p-1 text-zinc-400 hover:text-red-600 disabled:opacity-30">
                      <Trash2 size={16} />
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>

        <div className="flex flex-wrap items-end justify-between gap-4">
          <dl className="grid grid-cols-2 gap-x-6 gap-y-1 text-sm" data-testid="form-totals">
            <dt className="text-zinc-500">Ara Toplam (Matrah):</dt>
            <dd className="text-right" data-testid="form-total-base">{formatKurus(totals.base)}</dd>
            <dt className="text-zinc-500">Toplam KDV:</dt>
            <dd className="text-right" data-testid="form-total-vat">{formatKurus(totals.vat)}</dd>
            <dt className="font-semibold">Genel Toplam:</dt>
            <dd className="text-right font-semibold" data-testid="form-total">{formatKurus(totals.total)}</dd>
          </dl>
          <div className="flex gap-2">
            <button type="button" className={secondaryButton} onClick={onCancel}>
              Vazgeç
            </button>
            {refusal !== null && (
              <span role="alert" className="text-sm text-red-700" data-testid="invoice-form-refusal">
                {refusal}
              </span>
            )}
            <button type="button" className={actionButton} disabled={saving} onClick={save}>
              {saving ? (savingText ? `Kaydediliyor... ${savingText}` : "Kaydediliyor...") : "Faturayı Onayla & Kaydet"}
            </button>
          </div>
        </div>
      </div>

      {bulkOpen && (
        <BulkEntryDialog
          type={form.type}
          refs={refs}
          onClose={() => setBulkOpen(false)}
          onTake={(lines) => {
            onChange((f) => (f ? { ...f, lines: mergeLines(f.lines, lines, productLine(refs.products[0], f.type)) } : f));
            setBulkOpen(false);
          }}
        />
      )}
    </Modal>
  );
}

function NewProductCell({
  line,
  refs,
  units,
  onChange,
  onRead,
}: {
  line: FormLine;
  refs: ReferenceLists;
  units: { id: string; name: string }[];
  onChange: (patch: Partial<FormLine>) => void;
  onRead: (field: string, value: number | null, apply: (n: number) => void) => void;
}) {
  return (
    <div className="space-y-1.5" data-testid="new-product-cell">
      <span className="rounded bg-amber-50 px-2 py-0.5 text-[11px] font-semibold text-amber-700">Yeni Ürün</span>
      <input required value={line.product_name} onChange={(e) => onChange({ product_name: e.target.value })} placeholder="Yeni Ürün Adı..." className={`${small} w-full`} data-testid="new-name" />
      <div className="flex gap-1.5">
        <input value={line.barcode ?? ""} onChange={(e) => onChange({ barcode: e.target.value })} placeholder="EAN-13 Barkod" title="Barkod (Boşsa otomatik EAN-13 atanır)" className={`${small} w-full font-mono`} data-testid="new-barcode" />
        <button type="button" title="Yeni EAN-13 Barkod Üret" aria-label="Yeni EAN-13 Barkod Üret" onClick={() => onChange({ barcode: localEan13() })} className="rounded-md border border-zinc-200 px-2 text-zinc-600 hover:bg-zinc-50">
          <Barcode size={14} />
        </button>
        <input value={line.product_code ?? ""} onChange={(e) => onChange({ product_code: e.target.value })} placeholder="Stok Kodu" className={`${small} w-full`} data-testid="new-code" />
      </div>
      <div className="flex gap-1.5">
        <select value={line.category_id ?? ""} onChange={(e) => onChange({ category_id: e.target.value })} className={`${small} w-full`} data-testid="new-category">
          <option value="">Kategori Seçiniz</option>
          {refs.categories.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
        <select value={line.unit_id ?? "unit-adet"} onChange={(e) => onChange({ unit_id: e.target.value })} className={`${small} w-full`} data-testid="new-unit">
          {units.map((u) => (
            <option key={u.id} value={u.id}>
              {u.name}
            </option>
          ))}
        </select>
      </div>
      <div className="flex items-center gap-1.5 text-xs text-zinc-500">
        Satış:
        <NumberCell value={line.sale_price ?? 0} {...money} onValue={(v) => onRead("sale", v, (n) => onChange({ sale_price: n }))} className={`${small} w-24`} data-testid="new-sale-price" />
        Kritik:
        <NumberCell value={line.min_stock_level ?? 5} parse={parseWhole} onValue={(v) => onRead("min", v, (n) => onChange({ min_stock_level: n }))} className={`${small} w-16`} data-testid="new-min-stock" />
      </div>
    </div>
  );
}
