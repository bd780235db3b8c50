// The first sheet of a spreadsheet file (xlsx, xls or csv) as a matrix of
// rows with every cell present: numbers stay numbers, everything else is
// text, empty cells are "". A csv file is read as UTF-8 text with its cells
// kept as written. The reader is loaded only when a file is read.
export type SheetCell = string | number;

export interface Sheet {
  rows: SheetCell[][];
  // The spreadsheet's row number (from 1) of rows[0].
  firstRow: number;
  // The cells that hold a formula, as "row,column" of the matrix.
  formulas: Set<string>;
}

export async function readSheet(data: ArrayBuffer, fileName = ""): Promise<Sheet> {
  const XLSX = await import("@e965/xlsx");
  const book = /\.csv$/i.test(fileName)
    ? XLSX.read(new TextDecoder("utf-8").decode(data), { type: "string", raw: true, dense: true })
    : XLSX.read(new Uint8Array(data), { type: "array", dense: true, cellFormula: true });
  const first = book.SheetNames[0];
  const sheet = first === undefined ? undefined : book.Sheets[first];
  if (!sheet) return { rows: [], firstRow: 1, formulas: new Set() };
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
  };
}
