// The assisted import: a spreadsheet file or a pasted table becomes product
// rows, through the maker's conversion service or local column matching;
// the user reviews them and saves the chosen ones with one bulk command.
// The dialog stays mounted while the products page lives, so closing it
// only hides it. What it knows and does is useImportDialog's; this draws it.
import { Check, FileSpreadsheet, Loader2, Sparkles, Trash2, X } from "lucide-react";
import { LoadError } from "../../../components/loaded";
import { AI_KEY_PAGE_URL } from "../../../config";
import { formatKurus, liraToKurus } from "../../../lib/money";
import { CSV_ENCODINGS, type CsvEncoding } from "../../../lib/spreadsheet";
import { type ImportDialogProps, useImportDialog } from "./useImportDialog";

const money = (lira: number) => formatKurus(liraToKurus(lira));

export function ImportDialog(props: ImportDialogProps) {
  const { open, onClose } = props;
  const {
    mode,
    setMode,
    fileName,
    pasted,
    setPasted,
    useAi,
    apiKey,
    setApiKey,
    keepKey,
    setKeepKey,
    instruction,
    setInstruction,
    source,
    encoding,
    changeEncoding,
    rows,
    setRows,
    selected,
    message,
    refused,
    storedCodes,
    notes,
    analysing,
    saving,
    fileInput,
    analyse,
    takeFile,
    takePaste,
    switchAi,
    chosen,
    allChosen,
    toggleAll,
    toggle,
    save,
    drop,
    openKeyPage,
  } = useImportDialog(props);

  if (!open) return null;
  return (
    <div className="fixed inset-0 z-40 flex items-center justify-center bg-black/40 p-4" data-testid="import-dialog">
      <div role="dialog" aria-label="Excel & Gemini AI ile Toplu Ürün Girişi" className="flex h-[90vh] w-full max-w-7xl flex-col overflow-hidden rounded-2xl bg-white shadow-xl">
        <header className="flex items-start justify-between gap-4 border-b border-zinc-100 px-6 py-4">
          <div>
            <div className="flex items-center gap-2">
              <h2 className="text-lg font-semibold text-zinc-900">Excel & Gemini AI ile Toplu Ürün Girişi</h2>
              <span className="rounded-full bg-violet-100 px-2 py-0.5 text-xs font-semibold text-violet-700">Yapay Zeka Destekli</span>
            </div>
            <p className="mt-0.5 text-sm text-zinc-500">
              Excel, CSV veya kopyalanan ürün listesini Gemini ile otomatik olarak ERP formatına dönüştürüp tek tıkla kaydedin.
            </p>
          </div>
          <button type="button" title="Kapat" aria-label="Kapat" onClick={onClose} className="rounded-lg p-1.5 text-zinc-500 hover:bg-zinc-100">
            <X size={18} />
          </button>
        </header>
        <div className="grid min-h-0 flex-1 grid-cols-[360px_1fr]">
          <aside className="space-y-4 overflow-auto border-r border-zinc-100 p-5">
            <div className="flex rounded-lg bg-zinc-100 p-1 text-sm">
              {(["FILE", "PASTE"] as const).map((m) => (
                <button
                  key={m}
                  type="button"
                  onClick={() => setMode(m)}
                  className={`flex-1 rounded-md px-3 py-1.5 font-medium ${mode === m ? "bg-white text-zinc-900 shadow" : "text-zinc-600"}`}
                >
                  {m === "FILE" ? "Excel / CSV" : "Tablo Yapıştır"}
                </button>
              ))}
            </div>
            {mode === "FILE" ? (
              <>
              <button
                type="button"
                onClick={() => fileInput.current?.click()}
                onDragOver={(e) => e.preventDefault()}
                onDrop={drop}
                className="flex w-full flex-col items-center gap-2 rounded-xl border-2 border-dashed border-zinc-300 p-6 text-center hover:bg-zinc-50"
                data-testid="import-drop"
              >
                <FileSpreadsheet className="size-8 text-emerald-600" aria-hidden />
                <span className="text-sm font-semibold text-zinc-900">{fileName || "Excel veya CSV Dosyası Seç"}</span>
                <span className="text-xs text-zinc-500">Sürükleyip bırakabilir veya tıklayabilirsiniz</span>
                <input
                  ref={fileInput}
                  type="file"
                  accept=".xlsx, .xls, .csv"
                  className="hidden"
                  data-testid="import-file"
                  onChange={(e) => {
                    const file = e.target.files?.[0];
                    e.target.value = "";
                    if (file) void takeFile(file);
                  }}
                />
              </button>
              {encoding !== null && (
                <label className="mt-2 flex items-center gap-2 text-xs text-zinc-600">
                  Karakter kodlaması:
                  <select
                    className="rounded-md border border-zinc-200 bg-white px-2 py-1 text-xs"
                    value={encoding}
                    data-testid="import-encoding"
                    disabled={analysing || saving}
                    onChange={(e) => void changeEncoding(e.target.value as CsvEncoding)}
                  >
                    {CSV_ENCODINGS.map((c) => (
                      <option key={c.value} value={c.value}>
                        {c.label}
                      </option>
                    ))}
                  </select>
                </label>
              )}
              </>
            ) : (
              <div className="space-y-2">
                <label className="block text-xs font-semibold text-zinc-600" htmlFor="import-paste">
                  Excel'den Kopyalanan Tabloyu Yapıştırın:
                </label>
                <textarea
                  id="import-paste"
                  rows={6}
                  value={pasted}
                  onChange={(e) => setPasted(e.target.value)}
                  placeholder={"Barkod \t Ürün Adı \t Satış Fiyatı \t Stok\n869001 \t Pamuk Gömlek \t 450 \t 20"}
                  className="w-full rounded-lg border border-zinc-200 p-2 font-mono text-xs"
                />
                <button
                  type="button"
                  disabled={analysing}
                  onClick={() => void takePaste()}
                  className="w-full rounded-lg bg-zinc-900 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
                >
                  {analysing ? "Yapay Zeka Analiz Ediyor..." : "Tabloyu Oku ve Dönüştür"}
                </button>
              </div>
            )}

            <div className="space-y-3 rounded-xl border border-violet-200 bg-violet-50/50 p-4">
              <label className="flex items-center justify-between gap-2 text-sm font-semibold text-zinc-900">
                <span className="flex items-center gap-1.5">
                  <Sparkles className="size-4 text-violet-600" aria-hidden /> Vertex AI (Google Cloud)
                </span>
                <input type="checkbox" role="switch" aria-label="Vertex AI" checked={useAi} onChange={(e) => switchAi(e.target.checked)} data-testid="ai-switch" />
              </label>
              {useAi && (
                <>
                  <label className="block text-xs font-semibold text-zinc-600">
                    Özel API Anahtarı (Opsiyonel):
                    <input
                      type="password"
                      autoComplete="off"
                      value={apiKey}
                      onChange={(e) => setApiKey(e.target.value)}
                      placeholder="Boş bırakılırsa bulut Vertex AI kredisi kullanılır"
                      className="mt-1 w-full rounded-lg border border-zinc-200 px-3 py-2 text-sm"
                      data-testid="ai-key"
                    />
                  </label>
                  <div className="flex items-center justify-between text-xs">
                    <label className="flex items-center gap-1.5 text-zinc-700">
                      <input type="checkbox" checked={keepKey} onChange={(e) => setKeepKey(e.target.checked)} data-testid="ai-keep-key" />
                      Anahtarı kaydet
                    </label>
                    <a href={AI_KEY_PAGE_URL} target="_blank" rel="noreferrer" onClick={openKeyPage} className="font-semibold text-violet-700">
                      API Key Al →
                    </a>
                  </div>
                  <label className="block text-xs font-semibold text-zinc-600">
                    Özel Talimat (Opsiyonel):
                    <textarea
                      rows={2}
                      value={instruction}
                      onChange={(e) => setInstruction(e.target.value)}
                      placeholder="Örn: Fiyatlara %20 KDV ekle, kategorileri Türkçeleştir"
                      className="mt-1 w-full rounded-lg border border-zinc-200 p-2 text-sm"
                    />
                  </label>
                  {source && (
                    <button
                      type="button"
                      disabled={analysing}
                      onClick={() => void analyse(source, true)}
                      className="w-full rounded-lg bg-violet-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
                    >
                      {analysing ? "Vertex AI Analiz Ediyor..." : "Vertex AI ile Yeniden Analiz Et"}
                    </button>
                  )}
                </>
              )}
            </div>

            {message && (
              <div
                data-testid="import-message"
                data-type={message.type}
                className={`flex items-start gap-2 rounded-lg border px-3 py-2 text-sm ${
                  message.type === "info"
                    ? "border-sky-200 bg-sky-50 text-sky-900"
                    : message.type === "success"
                      ? "border-emerald-200 bg-emerald-50 text-emerald-900"
                      : "border-red-200 bg-red-50 text-red-900"
                }`}
              >
                {message.type === "info" && <Loader2 className="mt-0.5 size-4 shrink-0 animate-spin" aria-hidden />}
                {message.type === "success" && <Check className="mt-0.5 size-4 shrink-0" aria-hidden />}
                <span className="break-words">{message.text}</span>
              </div>
            )}
            {refused.length > 0 && (
              <div className="rounded-lg border border-amber-200 bg-amber-50 p-3 text-xs text-amber-900" data-testid="import-refused">
                <p className="font-semibold">Kaydedilmeyen satırlar ({refused.length})</p>
                <ul className="mt-1 max-h-48 space-y-0.5 overflow-auto">
                  {refused.map((r, i) => (
                    <li key={i} data-testid="import-refused-row">
                      {r.where}
                      {r.name ? ` (${r.name})` : ""}: {r.reason}
                    </li>
                  ))}
                </ul>
              </div>
            )}
            <LoadError what="Kaydedilen ürünlerin stok kodları" error={storedCodes.error} onRetry={() => void storedCodes.reload()} />
            {notes.length > 0 && (
              <div className="rounded-lg border border-sky-200 bg-sky-50 p-3 text-xs text-sky-900" data-testid="import-notes">
                <p className="font-semibold">Kodu değişen ürünler ({notes.length})</p>
                <ul className="mt-1 max-h-48 space-y-0.5 overflow-auto">
                  {notes.map((n, i) => (
                    <li key={i} data-testid="import-note">
                      {n}
                    </li>
                  ))}
                </ul>
              </div>
            )}
          </aside>

          <section className="flex min-h-0 flex-col">
            {rows.length === 0 ? (
              <div className="m-auto max-w-md space-y-4 p-8 text-center">
                <p className="text-lg font-semibold text-zinc-900">Henüz ürün yüklenmedi</p>
                <p className="text-sm text-zinc-500">
                  Sol taraftan bir Excel dosyası yükleyin veya Excel'den kopyaladığınız ürün satırlarını yapıştırarak Dönüştür butonuna basın.
                </p>
                <div className="rounded-xl border border-amber-200 bg-amber-50 p-4 text-left text-sm text-amber-900">
                  <p className="font-semibold">💡 Excel Sütunları Neler Olabilir?</p>
                  <p className="mt-1">
                    Stok Kodu, Ürün Adı, Barkod, Kategori, Alış Fiyatı, Satış Fiyatı, Stok Miktarı. Sütun isimleri farklı olsa bile Gemini AI bunları anlar ve otomatik eşler.
                  </p>
                </div>
              </div>
            ) : (
              <>
                <div className="flex items-center justify-between gap-3 border-b border-zinc-100 px-5 py-3">
                  <div>
                    <h3 className="text-sm font-semibold text-zinc-900">Dönüştürülen Ürünler ({rows.length})</h3>
                    <p className="text-xs text-zinc-500" data-testid="import-selected">
                      {chosen.length} ürün seçildi
                    </p>
                  </div>
                  <div className="flex gap-2">
                    <button type="button" onClick={toggleAll} className="rounded-lg border border-zinc-200 px-3 py-1.5 text-sm">
                      {allChosen ? "Tüm Seçimi Kaldır" : "Tümünü Seç"}
                    </button>
                    <button
                      type="button"
                      disabled={saving || chosen.length === 0}
                      onClick={() => void save()}
                      className="rounded-lg bg-emerald-600 px-4 py-1.5 text-sm font-semibold text-white disabled:opacity-60"
                    >
                      {saving ? "Kaydediliyor..." : `${chosen.length} Ürünü Sisteme Kaydet`}
                    </button>
                  </div>
                </div>
                <div className="min-h-0 flex-1 overflow-auto">
                  <table className="w-full text-sm" data-testid="import-table">
                    <thead className="sticky top-0 bg-zinc-50">
                      <tr className="text-left text-xs text-zinc-500">
                        <th className="px-3 py-2">
                          <input type="checkbox" aria-label={allChosen ? "Tüm Seçimi Kaldır" : "Tümünü Seç"} checked={allChosen} onChange={toggleAll} />
                        </th>
                        <th className="px-3 py-2">Barkod</th>
                        <th className="px-3 py-2">Stok Kodu</th>
                        <th className="px-3 py-2">Ürün Adı</th>
                        <th className="px-3 py-2">Kategori</th>
                        <th className="px-3 py-2">Alış (₺)</th>
                        <th className="px-3 py-2">Satış (₺)</th>
                        <th className="px-3 py-2">Stok Adedi</th>
                        <th className="px-3 py-2">Sil</th>
                      </tr>
                    </thead>
                    <tbody>
                      {rows.map(({ key, row }) => (
                        <tr key={key} className={`border-t border-zinc-100 ${selected.has(key) ? "" : "opacity-50"}`} data-testid="import-row">
                          <td className="px-3 py-2">
                            <input type="checkbox" aria-label={`${row.name} seç`} checked={selected.has(key)} onChange={() => toggle(key)} />
                          </td>
                          <td className="px-3 py-2 font-mono text-xs">{row.barcode}</td>
                          <td className="px-3 py-2 font-mono text-xs">{row.code}</td>
                          <td className="px-3 py-2 font-medium text-zinc-900">{row.name}</td>
                          <td className="px-3 py-2">{row.category_name}</td>
                          <td className="px-3 py-2">{money(row.purchase_price_tl)}</td>
                          <td className="px-3 py-2">{money(row.sale_price_tl)}</td>
                          <td className="px-3 py-2">
                            {row.initial_stock} {row.unit_code}
                          </td>
                          <td className="px-3 py-2">
                            <button
                              type="button"
                              title="Listeden Kaldır"
                              aria-label="Listeden Kaldır"
                              onClick={() => setRows((list) => list.filter((r) => r.key !== key))}
                              className="rounded p-1 text-red-600 hover:bg-red-50"
                            >
                              <Trash2 className="size-4" aria-hidden />
                            </button>
                          </td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                </div>
              </>
            )}
          </section>
        </div>
      </div>
    </div>
  );
}
