// The remote conversion route: table lines go to the maker's conversion
// endpoint in chunks of 100 (each with the header line), the answers'
// product rows are joined and cleaned. Neither the request body nor the
// user's key is ever logged.
import { localEan13 } from "../../../lib/barcode";
import { cellText, type ImportRow, isEmptyCell, isTotalRow, isTotalText, readNumber, type Table } from "./importText";
import { DEFAULT_CRITICAL_STOCK } from "./localMatching";

export const CHUNK_LINES = 100;
export const MODEL_NAME = "gemini-1.5-flash";

export interface ConverterUsage {
  promptTokens: number;
  candidatesTokens: number;
  totalTokens: number;
  estimatedCostUsd: number;
}

export interface ConverterAccess {
  endpoint: string;
  instruction: string;
  apiKey: string;
  // The signed-in cloud user's identity token, when one can be had.
  idToken?: () => Promise<string | null>;
  uid?: string | null;
  terminalKeyHash?: string | null;
  fetchImpl?: typeof fetch;
}

// Failures of the route carry the text the dialog shows.
export class ConverterError extends Error {}

// Each filled row that is not a total line, its cells trimmed and joined with " | ".
export function tableLines(table: Table): string[] {
  return table
    .filter((row) => row.some((c) => !isEmptyCell(c)) && !isTotalRow(row))
    .map((row) => row.map(cellText).join(" | "));
}

// The request texts: the header line (the first line, when there are more)
// before each chunk of at most 100 data lines.
export function requestTexts(lines: readonly string[]): string[] {
  if (lines.length === 0) return [];
  const header = lines.length > 1 ? lines[0]! : null;
  const data = header === null ? lines : lines.slice(1);
  const out: string[] = [];
  for (let i = 0; i < data.length; i += CHUNK_LINES) {
    const chunk = data.slice(i, i + CHUNK_LINES);
    out.push((header === null ? chunk : [header, ...chunk]).join("\n"));
  }
  return out;
}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => v !== null && typeof v === "object" && !Array.isArray(v);

async function headers(access: ConverterAccess): Promise<Record<string, string>> {
  const out: Record<string, string> = { "Content-Type": "application/json" };
  let token: string | null = null;
  try {
    token = (await access.idToken?.()) ?? null;
  } catch {
    token = null;
  }
  if (token) out.Authorization = `Bearer ${token}`;
  if (access.uid) {
    out["x-pelvaro-uid"] = access.uid;
    if (access.terminalKeyHash) out["x-terminal-key"] = access.terminalKeyHash;
  }
  return out;
}

function errorMessage(e: unknown): string {
  return e instanceof Error && e.message ? e.message : "Bulut servisine ulaşılamadı";
}

// What a request that got no answer at all (no network, the service down)
// tells: the browser's own text ("Failed to fetch") goes to the log only.
export const UNREACHABLE_TEXT =
  "[Bağlantı Hatası] Vertex AI servisine ulaşılamadı: internet bağlantısı yok ya da servis yanıt vermiyor. " +
  "Vertex AI anahtarını kapatarak tabloyu yerel eşleştirme ile dönüştürebilirsiniz.";

// One request: the product rows of its answer, and its usage figures.
export async function convertText(text: string, access: ConverterAccess): Promise<{ rows: unknown[]; usage: Json | null }> {
  const body: Json = { rawTextOrJson: text, userInstruction: access.instruction, modelName: MODEL_NAME };
  const key = access.apiKey.trim();
  if (key !== "") body.apiKey = key;
  const doFetch = access.fetchImpl ?? fetch;
  let res: Response;
  try {
    res = await doFetch(access.endpoint, { method: "POST", headers: await headers(access), body: JSON.stringify(body) });
  } catch (e) {
    console.info("Vertex AI bağlantı hatası ayrıntısı:", e);
    throw new ConverterError(UNREACHABLE_TEXT);
  }
  const raw = await res.text().catch(() => "");
  let answer: unknown;
  let parseError: unknown = null;
  try {
    answer = JSON.parse(raw);
  } catch (e) {
    parseError = e;
  }
  if (!res.ok) {
    const detail = isObject(answer)
      ? typeof answer.error === "string" && answer.error
        ? answer.error
        : typeof answer.message === "string" && answer.message
          ? answer.message
          : JSON.stringify(answer)
      : answer !== undefined
        ? JSON.stringify(answer)
        : raw || res.statusText;
    throw new ConverterError(`[HTTP ${res.status}] ${detail}`);
  }
  if (parseError !== null) {
    throw new ConverterError(`[ParseError] Sunucu geçerli bir JSON yanıtı döndürmedi: ${errorMessage(parseError)}`);
  }
  if (!isObject(answer) || answer.success !== true) {
    const error = isObject(answer) && typeof answer.error === "string" && answer.error ? answer.error : null;
    throw new ConverterError(error ?? "[API Error] Vertex AI servisinden geçerli bir yanıt alınamadı.");
  }
  const data = answer.data;
  const rows = Array.isArray(data) ? data : isObject(data) && Array.isArray(data.products) ? data.products : null;
  if (!rows) throw new ConverterError("[FormatError] Dönüştürülen veri geçerli bir ürün listesi formatında değil.");
  return { rows, usage: isObject(answer.usage) ? answer.usage : null };
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function addUsage(sum: ConverterUsage, usage: Json | null): ConverterUsage {
  if (!usage) return sum;
  return {
    promptTokens: sum.promptTokens + num(usage.promptTokens),
    candidatesTokens: sum.candidatesTokens + num(usage.candidatesTokens),
    totalTokens: sum.totalTokens + num(usage.totalTokens),
    estimatedCostUsd: Math.round((sum.estimatedCostUsd + num(usage.estimatedCostUsd)) * 1e6) / 1e6,
  };
}

export const NO_USAGE: ConverterUsage = { promptTokens: 0, candidatesTokens: 0, totalTokens: 0, estimatedCostUsd: 0 };

const text = (v: unknown) => (v == null ? "" : String(v).trim());
const numberOf = (v: unknown, fallback: number) => (typeof v === "number" || typeof v === "string" ? readNumber(v, fallback) : fallback);

// The answer rows as import rows: nameless and total rows dropped, a short
// barcode replaced by a made one, a missing code made from the clock.
export function cleanRows(answerRows: readonly unknown[], now: number = Date.now(), makeBarcode: () => string = localEan13): ImportRow[] {
  const out: ImportRow[] = [];
  const clock = String(now).slice(-4);
  for (const r of answerRows) {
    if (!isObject(r)) continue;
    const name = text(r.name);
    const code = text(r.code);
    if (name === "" || isTotalText(name, code)) continue;
    const i = out.length;
    const barcode = text(r.barcode);
    out.push({
      code: code !== "" ? code : `URN-${clock}${i}`,
      name,
      barcode: barcode.length >= 8 ? barcode : makeBarcode(),
      category_name: text(r.category_name),
      unit_code: text(r.unit_code).toUpperCase() || "ADET",
      vat_rate: numberOf(r.vat_rate, 0),
      purchase_price_tl: numberOf(r.purchase_price_tl, 0),
      sale_price_tl: numberOf(r.sale_price_tl, 0),
      initial_stock: numberOf(r.initial_stock, 0),
      min_stock_level: numberOf(r.min_stock_level, DEFAULT_CRITICAL_STOCK),
    });
  }
  return out;
}

export interface AiResult {
  rows: ImportRow[];
  usage: ConverterUsage;
}

// The whole route for one table: the requests one after another, then the
// cleaning. `progress` hears of each part when there is more than one.
export async function convertTable(
  table: Table,
  access: ConverterAccess,
  progress: (part: number, parts: number) => void = () => undefined,
): Promise<AiResult> {
  const lines = tableLines(table);
  if (lines.length === 0) throw new ConverterError("Tabloda işlenecek geçerli ürün satırı bulunamadı.");
  const texts = requestTexts(lines);
  const answerRows: unknown[] = [];
  let usage = NO_USAGE;
  for (let k = 0; k < texts.length; k++) {
    if (texts.length > 1) progress(k + 1, texts.length);
    const answer = await convertText(texts[k]!, access);
    answerRows.push(...answer.rows);
    usage = addUsage(usage, answer.usage);
    if (answer.usage) {
      console.info("Vertex AI kullanım:", {
        model: answer.usage.model,
        promptTokens: answer.usage.promptTokens,
        candidatesTokens: answer.usage.candidatesTokens,
        totalTokens: answer.usage.totalTokens,
        estimatedCostUsd: answer.usage.estimatedCostUsd,
        rates: answer.usage.rates,
      });
    }
  }
  const rows = cleanRows(answerRows);
  if (rows.length === 0) throw new ConverterError("Vertex AI tablodan aktarılabilir geçerli ürün verisi çıkaramadı.");
  return { rows, usage };
}

// " (Harcanan: 1234 token / ~$0.000321 USD)" when tokens were counted.
export function usageText(usage: ConverterUsage): string {
  return usage.totalTokens > 0 ? ` (Harcanan: ${usage.totalTokens} token / ~$${usage.estimatedCostUsd} USD)` : "";
}
