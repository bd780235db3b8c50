// What the import dialog knows and does: the source it read, the rows it
// shows and their selection, the AI settings, the message, and the save
// through one bulk command. The dialog itself only draws what this answers.
import { type DragEvent, type MouseEvent, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { type CategoryRow, commands, errorText, type ImportProgressEvent, isDesktopShell, listen, type UnitRow } from "../../../bridge";
import { cloud } from "../../../cloud";
import { useLoaded } from "../../../components/loaded";
import { AI_CONVERTER_URL, AI_KEY_PAGE_URL } from "../../../config";
import { decimalText } from "../../../lib/numbers";
import { type CsvEncoding, readSheet } from "../../../lib/spreadsheet";
import { CORE_EVENTS } from "../../../services/keys";
import { getCurrentSession } from "../../../services/session";
import { convertTable, usageText } from "./converter";
import { type ImportRow, type RefusedRow, splitPaste, type Table } from "./importText";
import { changedCodes, type ImportMessage, importPayloads, type KeyedRow, type PlacedRow, readBulkAnswer, refuseTakenBarcodes, saveOutcome, type SavedRow } from "./importSave";
import { keepShopRates, readLocalRows } from "./localMatching";
import { useAiSettings } from "./useAiSettings";

export interface ImportDialogProps {
  open: boolean;
  categories: CategoryRow[];
  units: UnitRow[];
  onSaved: (count: number) => void;
  onClose: () => void;
}

type Message = ImportMessage | null;
interface Source {
  name: string;
  table: Table;
  // The spreadsheet row of the table's first row, and its formula cells.
  firstRow: number;
  formulas: ReadonlySet<string>;
  // A csv file's bytes and the encoding they were read in (the preview
  // shows it, and the user may read them in another).
  csv?: { bytes: ArrayBuffer; encoding: CsvEncoding };
}

// The largest file the import reads; a larger one is refused before it is read.
export const MAX_IMPORT_BYTES = 20 * 1024 * 1024;
const megabytes = (bytes: number) => `${decimalText(bytes / (1024 * 1024), 1)} MB`;

// The stored codes of the last save's rows, with the rows they were read for.
interface StoredCodes {
  saved: readonly SavedRow[];
  codes: ReadonlyMap<string, string>;
}
const NO_SAVED: readonly SavedRow[] = [];
const NO_CODES: StoredCodes = { saved: NO_SAVED, codes: new Map() };

export function useImportDialog({ categories, units, onSaved, onClose }: ImportDialogProps) {
  const [mode, setMode] = useState<"FILE" | "PASTE">("FILE");
  const [fileName, setFileName] = useState("");
  const [pasted, setPasted] = useState("");
  const ai = useAiSettings();
  const { useAi, setUseAi, apiKey, instruction } = ai;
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
  const savingNow = useRef(false);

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
        // A row at a rate the shop does not have is refused, not shown.
        const rated = keepShopRates(result.rows);
        show(rated.rows);
        setRefused(rated.refused);
        const unrated = rated.refused.length > 0 ? ` ${rated.refused.length} satır kaydedilmeyecek.` : "";
        setMessage({ type: "success", text: `Vertex AI başarısıyla ${rated.rows.length} ürünü ayrıştırdı!${usageText(result.usage)}${unrated}` });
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

  const readFile = async (name: string, bytes: ArrayBuffer, encoding?: CsvEncoding) => {
    let src: Source;
    try {
      const sheet = await readSheet(bytes, name, encoding);
      src = {
        name,
        table: sheet.rows,
        firstRow: sheet.firstRow,
        formulas: sheet.formulas,
        ...(sheet.encoding ? { csv: { bytes, encoding: sheet.encoding } } : {}),
      };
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

  const takeFile = async (file: File) => {
    setFileName(file.name);
    if (file.size > MAX_IMPORT_BYTES) {
      setSource(null);
      setRows([]);
      setSelected(new Set());
      setMessage({
        type: "error",
        text: `"${file.name}" çok büyük (${megabytes(file.size)}): içe aktarma en fazla ${megabytes(MAX_IMPORT_BYTES)} büyüklüğünde dosya okur. Dosyayı bölerek yükleyin.`,
      });
      return;
    }
    setMessage({ type: "info", text: `"${file.name}" okunuyor...` });
    await readFile(file.name, await file.arrayBuffer());
  };

  // The csv file read again in the encoding the user chose.
  const changeEncoding = async (encoding: CsvEncoding) => {
    if (!source?.csv || source.csv.encoding === encoding) return;
    await readFile(source.name, source.csv.bytes, encoding);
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
    // A second press before the first save's answer saves nothing.
    if (savingNow.current) return;
    if (chosen.length === 0) {
      setMessage({ type: "error", text: "Lütfen kaydedilecek en az bir ürün seçin." });
      return;
    }
    savingNow.current = true;
    setSaving(true);
    setMessage({ type: "info", text: `${chosen.length} ürün veritabanına kaydediliyor...` });
    // What went wrong beside the rows themselves: told on the message line.
    const problems: string[] = [];
    const makeCategory = categoryMaker(problems);
    try {
      // Each row's place in the review, found once (not searched for each row).
      const place = new Map(rows.map((r, i) => [r, i + 1] as const));
      const placed: PlacedRow[] = chosen.map((r) => ({ row: r.row, position: place.get(r) ?? 0 }));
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
      let undone = "";
      if (checked.kept.length > 0) {
        const payloads = await importPayloads(checked.kept.map((p) => p.row), categories, units, makeCategory);
        // The core writes the rows in chunks and tells after each how far it got.
        const unlisten = listen(CORE_EVENTS.importProgress, (payload) => {
          const p = payload as ImportProgressEvent | null;
          if (p && typeof p.done === "number" && typeof p.total === "number") {
            setMessage({ type: "info", text: `${p.done} / ${p.total} ürün veritabanına kaydedildi...` });
          }
        });
        const unlistenNotice = listen(CORE_EVENTS.importNotice, (payload) => {
          if (typeof payload === "string") undone = payload;
        });
        let result;
        try {
          result = await commands.erpBulkCreateProducts(payloads);
        } finally {
          unlisten();
          unlistenNotice();
        }
        ({ saved, refused: coreRefused } = readBulkAnswer(checked.kept, result));
      }
      const outcome = saveOutcome({ rows, chosen, saved, notSaved: [...checked.refused, ...coreRefused], problems });
      if (saved.length > 0) onSaved(saved.length);
      setLastSaved(saved.length > 0 ? saved : NO_SAVED);
      setCloseWhenRead(outcome.closeWhenRead);
      setRows(outcome.left);
      setSelected(outcome.selected);
      setRefused((before) => [...before, ...outcome.notSaved]);
      setMessage(undone ? { ...outcome.message, text: `${undone}. ${outcome.message.text}` } : outcome.message);
    } catch (e) {
      setMessage({ type: "error", text: `Kayıt sırasında hata oluştu: ${errorText(e)}` });
    } finally {
      savingNow.current = false;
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

  return {
    mode,
    setMode,
    fileName,
    pasted,
    setPasted,
    useAi,
    apiKey,
    setApiKey: ai.setApiKey,
    keepKey: ai.keepKey,
    setKeepKey: ai.setKeepKey,
    instruction,
    setInstruction: ai.setInstruction,
    source,
    encoding: source?.csv?.encoding ?? null,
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
  };
}

export type ImportDialogState = ReturnType<typeof useImportDialog>;
