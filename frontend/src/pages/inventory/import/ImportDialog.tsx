// The assisted import: a spreadsheet file or a pasted table becomes product
// rows, through the maker's conversion service or local column matching;
// the user reviews them and saves the chosen ones with one bulk command.
// The dialog stays mounted while the products page lives, so closing it
// only hides it.
import { Check, FileSpreadsheet, Loader2, Sparkles, Trash2, X } from "lucide-react";
import { type DragEvent, type MouseEvent, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { type CategoryRow, commands, errorText, type ImportProgressEvent, isDesktopShell, listen, type UnitRow } from "../../../bridge";
import { cloud } from "../../../cloud";
import { LoadError, useLoaded } from "../../../components/loaded";
import { AI_CONVERTER_URL, AI_KEY_PAGE_URL } from "../../../config";
import { formatKurus, liraToKurus } from "../../../lib/money";
import { readSheet } from "../../../lib/spreadsheet";
import { CORE_EVENTS, KEYS } from "../../../services/keys";
import { getCurrentSession } from "../../../services/session";
import { removeKey } from "../../../services/storage";
import { convertTable, usageText } from "./converter";
import { type ImportRow, type RefusedRow, splitPaste, type Table } from "./importText";
import { changedCodes, importPayloads, type PlacedRow, readBulkAnswer, refuseTakenBarcodes, type SavedRow } from "./importSave";
import { readLocalRows } from "./localMatching";

type Message = { type: "info" | "success" | "error"; text: string } | null;
interface Source {
  name: string;
  table: Table;
  // The spreadsheet row of the table's first row, and its formula cells.
  firstRow: number;
  formulas: ReadonlySet<string>;
}
interface KeyedRow {
  key: number;
  row: ImportRow;
}

function readSessionKey(): string {
  removeKey(KEYS.aiApiKey);
  try {
    return window.sessionStorage.getItem(KEYS.aiApiKey) ?? "";
  } catch {
    return "";
  }
}

function storeSessionKey(key: string, keep: boolean) {
  try {
    if (keep && key !== "") window.sessionStorage.setItem(KEYS.aiApiKey, key);
    else window.sessionStorage.removeItem(KEYS.aiApiKey);
  } catch {
    // The key then lives only in this dialog.
  }
}

const money = (lira: number) => formatKurus(liraToKurus(lira));

// The stored codes of the last save's rows, with the rows they were read for.
interface StoredCodes {
  saved: readonly SavedRow[];
  codes: ReadonlyMap<string, string>;
}
const NO_SAVED: readonly SavedRow[] = [];
const NO_CODES: StoredCodes = { saved: NO_SAVED, codes: new Map() };

export function ImportDialog({
  open,
  categories,
  units,
  onSaved,
  onClose,
}: {
  open: boolean;
  categories: CategoryRow[];
  units: UnitRow[];
  onSaved: (count: number) => void;
  onClose: () => void;
}) {
  const [mode, setMode] = useState<"FILE" | "PASTE">("FILE");
  const [fileName, setFileName] = useState("");
  const [pasted, setPasted] = useState("");
  const [useAi, setUseAi] = useState(true);
  const [apiKey, setApiKey] = useState(readSessionKey);
  const [keepKey, setKeepKey] = useState(true);
  const [instruction, setInstruction] = useState("");
  const [source, setSource] = useState<Source | null>(null);
  const [rows, setRows] = useState<KeyedRow[]>([]);
  const [selected, setSelected] = useState<Set<number>>(() => new Set());
  const [message, setMessage] = useState<Message>(null);
  // Rows that were not (and will not be) saved.
  const [refused, setRefused] = useState<RefusedRow[]>([]);
  // The rows the last save stored. Their stored codes are read afterwards,
  // the one way pages load: a code the core changed is told as a note, and
  // a save that left nothing to tell closes the dialog once they are read.
  const [lastSaved, setLastSaved] = useState<readonly SavedRow[]>(NO_SAVED);
  const [closeWhenRead, setCloseWhenRead] = useState(false);
  const loadCodes = useCallback(async (): Promise<StoredCodes> => {
    if (lastSaved.length === 0 || !isDesktopShell()) return { saved: lastSaved, codes: NO_CODES.codes };
    const stored = await commands.erpListProducts({ includeInactive: true });
    return { saved: lastSaved, codes: new Map(stored.map((p) => [p.id, p.code])) };
  }, [lastSaved]);
  const storedCodes = useLoaded(loadCodes, NO_CODES);
  const codesRead = storedCodes.data.saved === lastSaved;
  const notes = useMemo(() => (codesRead ? changedCodes(lastSaved, storedCodes.data.codes) : []), [codesRead, lastSaved, storedCodes.data.codes]);
  const [analysing, setAnalysing] = useState(false);
  const [saving, setSaving] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const nextKey = useRef(0);
  const run = useRef(0);

  useEffect(() => storeSessionKey(apiKey.trim(), keepKey), [apiKey, keepKey]);

  useEffect(() => {
    if (!closeWhenRead || !codesRead) return;
    setCloseWhenRead(false);
    if (notes.length === 0) onClose();
  }, [closeWhenRead, codesRead, notes, onClose]);

  const show = useCallback((list: ImportRow[]) => {
    const keyed = list.map((row) => ({ key: nextKey.current++, row }));
    setRows(keyed);
    setSelected(new Set(keyed.map((r) => r.key)));
  }, []);

  const analyse = useCallback(
    async (src: Source, ai: boolean) => {
      const mine = ++run.current;
      setLastSaved(NO_SAVED);
      setCloseWhenRead(false);
      if (!ai) {
        const read = readLocalRows(src.table, undefined, { firstRow: src.firstRow, formulas: src.formulas });
        show(read.rows);
        setRefused(read.refused);
        const unread = read.refused.length > 0 ? ` ${read.refused.length} satır okunamadı ve kaydedilmeyecek.` : "";
        setMessage({ type: "success", text: `${read.rows.length} ürün yerel akıllı eşleştirme motoru ile hazırlandı.${unread}` });
        return;
      }
      setRefused([]);
      setMessage(null);
      setAnalysing(true);
      setMessage({
        type: "info",
        text: `Vertex AI analiz ediyor (${src.name}): Sütunlar ve ürün alanları Google Cloud Vertex AI ile dönüştürülüyor...`,
      });
      const session = getCurrentSession();
      try {
        const result = await convertTable(
          src.table,
          {
            endpoint: AI_CONVERTER_URL,
            instruction,
            apiKey,
            uid: session?.uid ?? null,
            terminalKeyHash: session?.terminalKeyHash ?? null,
            // The signed-in cloud user's identity token; none without one.
            idToken: async () => (await cloud()).auth.idToken(),
          },
          (part, parts) => {
            if (run.current === mine) setMessage({ type: "info", text: `Vertex AI analiz ediyor (${src.name}) — Bölüm ${part} / ${parts}...` });
          },
        );
        if (run.current !== mine) return;
        show(result.rows);
        setMessage({ type: "success", text: `Vertex AI başarısıyla ${result.rows.length} ürünü ayrıştırdı!${usageText(result.usage)}` });
      } catch (e) {
        if (run.current !== mine) return;
        setRows([]);
        setSelected(new Set());
        setMessage({ type: "error", text: `Vertex AI dönüştürme hatası: ${errorText(e, "Yapay zeka yanıt veremedi")}` });
      } finally {
        if (run.current === mine) setAnalysing(false);
      }
    },
    [apiKey, instruction, show],
  );

  const takeFile = async (file: File) => {
    setFileName(file.name);
    setMessage({ type: "info", text: `"${file.name}" okunuyor...` });
    let src: Source;
    try {
      const sheet = await readSheet(await file.arrayBuffer(), file.name);
      src = { name: file.name, table: sheet.rows, firstRow: sheet.firstRow, formulas: sheet.formulas };
    } catch (e) {
      setMessage({ type: "error", text: `Dosya okuma hatası: ${errorText(e)}` });
      return;
    }
    if (src.table.length === 0) {
      setMessage({ type: "error", text: "Seçilen Excel dosyasında hiç veri bulunamadı." });
      return;
    }
    setSource(src);
    await analyse(src, useAi);
  };

  const takePaste = async () => {
    if (pasted.trim() === "") {
      setMessage({ type: "error", text: "Lütfen Excel tablosundan kopyalanan metni yapıştırın." });
      return;
    }
    let src: Source;
    try {
      src = { name: "Yapıştırılan Tablo", table: splitPaste(pasted), firstRow: 1, formulas: new Set() };
    } catch (e) {
      setMessage({ type: "error", text: `Metin ayrıştırma hatası: ${errorText(e)}` });
      return;
    }
    setSource(src);
    await analyse(src, useAi);
  };

  const switchAi = (on: boolean) => {
    setUseAi(on);
    if (source) void analyse(source, on);
  };

  const chosen = useMemo(() => rows.filter((r) => selected.has(r.key)), [rows, selected]);
  const allChosen = rows.length > 0 && chosen.length === rows.length;
  const toggleAll = () => setSelected(allChosen ? new Set() : new Set(rows.map((r) => r.key)));
  const toggle = (key: number) =>
    setSelected((s) => {
      const next = new Set(s);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  // Makes a category the rows name; one that could not be made is noted in
  // failed, and its rows are sent without a category.
  const categoryMaker =
    (failed: string[]) =>
    async (name: string): Promise<string | null> => {
      if (!isDesktopShell()) return null;
      try {
        return (await commands.erpCreateCategory(name)).id;
      } catch (e) {
        failed.push(`"${name}" kategorisi oluşturulamadı (${errorText(e)}); bu kategorinin ürünleri kategorisiz gönderildi.`);
        return null;
      }
    };

  const save = async () => {
    if (chosen.length === 0) {
      setMessage({ type: "error", text: "Lütfen kaydedilecek en az bir ürün seçin." });
      return;
    }
    setSaving(true);
    setMessage({ type: "info", text: `${chosen.length} ürün veritabanına kaydediliyor...` });
    // What went wrong beside the rows themselves: told on the message line.
    const problems: string[] = [];
    const makeCategory = categoryMaker(problems);
    try {
      const placed: PlacedRow[] = chosen.map((r) => ({ row: r.row, position: rows.indexOf(r) + 1 }));
      if (!isDesktopShell()) {
        await importPayloads(placed.map((p) => p.row), categories, units, makeCategory);
        onSaved(chosen.length);
        onClose();
        return;
      }
      // A barcode the core already holds would be dropped from the row without a word.
      const checked = await refuseTakenBarcodes(placed, async (barcode) => (await commands.lookupBarcode(barcode)) != null);
      let saved: SavedRow[] = [];
      let coreRefused: RefusedRow[] = [];
      if (checked.kept.length > 0) {
        const payloads = await importPayloads(checked.kept.map((p) => p.row), categories, units, makeCategory);
        // The core writes the rows in chunks and tells after each how far it got.
        const unlisten = listen(CORE_EVENTS.importProgress, (payload) => {
          const p = payload as ImportProgressEvent | null;
          if (p && typeof p.done === "number" && typeof p.total === "number") {
            setMessage({ type: "info", text: `${p.done} / ${p.total} ürün veritabanına kaydedildi...` });
          }
        });
        let result;
        try {
          result = await commands.erpBulkCreateProducts(payloads);
        } finally {
          unlisten();
        }
        ({ saved, refused: coreRefused } = readBulkAnswer(checked.kept, result.created_ids ?? [], result.errors ?? []));
      }
      const notSaved = [...checked.refused, ...coreRefused];
      if (saved.length > 0) onSaved(saved.length);
      setLastSaved(saved.length > 0 ? saved : NO_SAVED);
      setCloseWhenRead(saved.length > 0 && notSaved.length === 0 && problems.length === 0);
      const savedKeys = new Set(saved.map((s) => rows[s.placed.position - 1]?.key));
      // The refused rows stay on the list with their reasons; a save with nothing saved keeps every row.
      const left = saved.length > 0 ? chosen.filter((r) => !savedKeys.has(r.key)) : rows;
      setRows(left);
      setSelected(saved.length > 0 ? new Set(left.map((r) => r.key)) : new Set(chosen.map((r) => r.key)));
      setRefused((before) => [...before, ...notSaved]);
      if (saved.length > 0) {
        const unsaved = notSaved.length > 0 ? ` ${notSaved.length} satır kaydedilmedi.` : "";
        const told = problems.map((f) => ` ${f}`).join("");
        setMessage({ type: problems.length > 0 ? "error" : "success", text: `${saved.length} ürün kaydedildi.${unsaved}${told}` });
      } else {
        const reasons = notSaved.map((r) => `${r.where ? `${r.where}: ` : ""}${r.reason}`);
        setMessage({ type: "error", text: `Kayıt yapılamadı: ${[...reasons, ...problems].join(", ")}` });
      }
    } catch (e) {
      setMessage({ type: "error", text: `Kayıt sırasında hata oluştu: ${errorText(e)}` });
    } finally {
      setSaving(false);
    }
  };

  const drop = (e: DragEvent) => {
    e.preventDefault();
    const file = e.dataTransfer.files[0];
    if (file) void takeFile(file);
  };

  const openKeyPage = (e: MouseEvent) => {
    if (!isDesktopShell()) return;
    e.preventDefault();
    commands.openInBrowser(AI_KEY_PAGE_URL).catch(() => window.open(AI_KEY_PAGE_URL, "_blank", "noopener"));
  };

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
