// The first sheet of a spreadsheet file (xlsx, xls or csv) as a matrix of
// rows with every cell present: numbers stay numbers, everything else is
// text, empty cells are "". A csv file is read as text in its encoding
// (UTF-8 with or without a byte order mark, else the Turkish Windows code
// page, or the one chosen) with its cells kept as written. The reader is
// loaded only when a file is read.
export type SheetCell = string | number;

export interface Sheet {
  rows: SheetCell[][];
  // The spreadsheet's row number (from 1) of rows[0].
  firstRow: number;
  // The cells that hold a formula, as "row,column" of the matrix.
  formulas: Set<string>;
  // A csv file's encoding as it was read; none for a workbook.
  encoding?: CsvEncoding;
}

export type CsvEncoding = "utf-8-bom" | "utf-8" | "windows-1254";

export const CSV_ENCODINGS: readonly { value: CsvEncoding; label: string }[] = [
  { value: "utf-8", label: "UTF-8" },
  { value: "utf-8-bom", label: "UTF-8 (BOM ile)" },
  { value: "windows-1254", label: "Windows-1254 (Türkçe Windows)" },
];

export const isCsvName = (fileName: string) => /\.csv$/i.test(fileName);

// A byte order mark says UTF-8; bytes that read as UTF-8 throughout are
// UTF-8; anything else is taken for the Turkish Windows code page.
export function detectCsvEncoding(bytes: Uint8Array): CsvEncoding {
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return "utf-8-bom";
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return "utf-8";
  } catch {
    return "windows-1254";
  }
}

// The text of a csv file in the encoding (a byte order mark is left out).
export function decodeCsv(bytes: Uint8Array, encoding: CsvEncoding): string {
  return new TextDecoder(encoding === "windows-1254" ? "windows-1254" : "utf-8").decode(bytes);
}

export async function readSheet(data: ArrayBuffer, fileName = "", chosen?: CsvEncoding): Promise<Sheet> {
  const XLSX = await import("@e965/xlsx");
  const csv = isCsvName(fileName);
  const bytes = new Uint8Array(data);
  const encoding = csv ? (chosen ?? detectCsvEncoding(bytes)) : undefined;
  const book = encoding
    ? XLSX.read(decodeCsv(bytes, encoding), { type: "string", raw: true, dense: true })
    : XLSX.read(bytes, { type: "array", dense: true, cellFormula: true });
  const first = book.SheetNames[0];
  const sheet = first === undefined ? undefined : book.Sheets[first];
  if (!sheet) return { rows: [], firstRow: 1, formulas: new Set(), ...(encoding ? { encoding } : {}) };
  const range = sheet["!ref"] ? XLSX.utils.decode_range(sheet["!ref"]) : { s: { r: 0, c: 0 } };
  const rows = XLSX.utils.sheet_to_json<unknown[]>(sheet, { header: 1, defval: "", blankrows: true, raw: true });
  const width = rows.reduce((w, r) => Math.max(w, r.length), 0);
  const formulas = new Set<string>();
  const dense = (sheet as { "!data"?: ({ f?: string } | undefined)[][] })["!data"];
  rows.forEach((_, i) => {
    const cells = dense?.[range.s.r + i];
    if (!cells) return;
    for (let j = 0; j < width; j++) if (cells[range.s.c + j]?.f) formulas.add(`${i},${j}`);
  });
  return {
    rows: rows.map((r) => {
      const out: SheetCell[] = [];
      for (let i = 0; i < width; i++) {
        const v = r[i];
        out.push(typeof v === "number" && Number.isFinite(v) ? v : v == null ? "" : v instanceof Date ? v.toISOString() : String(v));
      }
      return out;
    }),
    firstRow: range.s.r + 1,
    formulas,
    ...(encoding ? { encoding } : {}),
  };
}
