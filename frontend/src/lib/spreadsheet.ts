// The first sheet of a spreadsheet file (xlsx, xls or csv) as a matrix of
// rows with every cell present: numbers stay numbers, everything else is
// text, empty cells are "". A csv file is read as UTF-8 text with its cells
// kept as written. The reader is loaded only when a file is read.
export type SheetCell = string | number;

export async function readFirstSheet(data: ArrayBuffer, fileName = ""): Promise<SheetCell[][]> {
  const XLSX = await import("@e965/xlsx");
  const book = /\.csv$/i.test(fileName)
    ? XLSX.read(new TextDecoder("utf-8").decode(data), { type: "string", raw: true, dense: true })
    : XLSX.read(new Uint8Array(data), { type: "array", dense: true });
  const first = book.SheetNames[0];
  const sheet = first === undefined ? undefined : book.Sheets[first];
  if (!sheet) return [];
  const rows = XLSX.utils.sheet_to_json<unknown[]>(sheet, { header: 1, defval: "", blankrows: true, raw: true });
  const width = rows.reduce((w, r) => Math.max(w, r.length), 0);
  return rows.map((r) => {
    const out: SheetCell[] = [];
    for (let i = 0; i < width; i++) {
      const v = r[i];
      out.push(typeof v === "number" && Number.isFinite(v) ? v : v == null ? "" : v instanceof Date ? v.toISOString() : String(v));
    }
    return out;
  });
}
