// @vitest-environment node
// The conversion route against a stand-in service on 127.0.0.1: chunks of
// 100 lines with the header, the request's headers and body, the answers'
// forms and every failure text.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { cleanRows, type ConverterAccess, convertTable, requestTexts, tableLines, UNREACHABLE_TEXT, usageText } from "../../src/pages/inventory/import/converter";
import { splitPaste } from "../../src/pages/inventory/import/importText";

interface Seen {
  headers: IncomingMessage["headers"];
  body: Record<string, unknown>;
}
let server: Server;
let endpoint: string;
const seen: Seen[] = [];
let reply: (body: Record<string, unknown>, res: ServerResponse) => void = () => undefined;

beforeAll(async () => {
  server = createServer((req, res) => {
    let data = "";
    req.on("data", (c: Buffer) => (data += c.toString("utf8")));
    req.on("end", () => {
      const body = JSON.parse(data) as Record<string, unknown>;
      seen.push({ headers: req.headers, body });
      reply(body, res);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  endpoint = `http://127.0.0.1:${(server.address() as AddressInfo).port}/convertExcelWithVertex`;
});
afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
});

const json = (res: ServerResponse, status: number, value: unknown) => {
  res.writeHead(status, { "content-type": "application/json" });
  res.end(typeof value === "string" ? value : JSON.stringify(value));
};
const access = (over: Partial<ConverterAccess> = {}): ConverterAccess => ({ endpoint, instruction: "", apiKey: "", ...over });

// Answers one product per data line, named after its second cell.
const echo = (body: Record<string, unknown>, res: ServerResponse) => {
  const lines = String(body.rawTextOrJson).split("\n").slice(1);
  json(res, 200, {
    success: true,
    data: { products: lines.map((l) => ({ name: l.split(" | ")[1], barcode: l.split(" | ")[0], sale_price_tl: 10 })) },
    usage: { model: "m", promptTokens: 10, candidatesTokens: 5, totalTokens: 15, estimatedCostUsd: 0.0000011 },
  });
};

describe("the requests", () => {
  it("250 pasted lines go as three requests of 100, 100 and 50 lines, each after the header", async () => {
    seen.length = 0;
    reply = echo;
    const lines = ["Barkod\tÜrün Adı\tFiyat"];
    for (let i = 0; i < 250; i++) lines.push(`86900000${String(i).padStart(5, "0")}\tÜrün ${i}\t${i},50`);
    lines.splice(120, 0, "\tGenel Toplam\t99");
    const parts: string[] = [];
    const result = await convertTable(splitPaste(lines.join("\n")), access({ instruction: "KDV ekle", apiKey: "  gizli  " }), (k, n) => parts.push(`${k}/${n}`));
    expect(seen.map((s) => String(s.body.rawTextOrJson).split("\n").length - 1)).toEqual([100, 100, 50]);
    for (const s of seen) {
      expect(String(s.body.rawTextOrJson).split("\n")[0]).toBe("Barkod | Ürün Adı | Fiyat");
      expect(s.body).toMatchObject({ userInstruction: "KDV ekle", modelName: "gemini-1.5-flash", apiKey: "gizli" });
      expect(s.headers["content-type"]).toBe("application/json");
    }
    expect(String(seen[1]!.body.rawTextOrJson)).not.toContain("Genel Toplam");
    expect(parts).toEqual(["1/3", "2/3", "3/3"]);
    expect(result.rows).toHaveLength(250);
    expect(result.rows[249]).toMatchObject({ name: "Ürün 249", barcode: "8690000000249", sale_price_tl: 10 });
    expect(result.usage).toEqual({ promptTokens: 30, candidatesTokens: 15, totalTokens: 45, estimatedCostUsd: 0.000003 });
    expect(usageText(result.usage)).toBe(" (Harcanan: 45 token / ~$0.000003 USD)");
  });

  it("sends the identity token, the uid and the terminal key; no key without one, no header for a lone line", async () => {
    seen.length = 0;
    reply = (_, res) => json(res, 200, { success: true, data: [{ name: "Tek" }] });
    await convertTable([["Tek Ürün", "5"]], access({ idToken: async () => "tok-1", uid: "uid-1", terminalKeyHash: "ab".repeat(32) }));
    expect(seen[0]!.headers.authorization).toBe("Bearer tok-1");
    expect(seen[0]!.headers["x-pelvaro-uid"]).toBe("uid-1");
    expect(seen[0]!.headers["x-terminal-key"]).toBe("ab".repeat(32));
    expect(seen[0]!.body).not.toHaveProperty("apiKey");
    expect(seen[0]!.body.rawTextOrJson).toBe("Tek Ürün | 5");
    await convertTable([["Tek Ürün"]], access({ idToken: async () => null, terminalKeyHash: "x" }));
    expect(seen[1]!.headers).not.toHaveProperty("authorization");
    expect(seen[1]!.headers).not.toHaveProperty("x-terminal-key");
  });
});

describe("failures", () => {
  it.each<[string, (res: ServerResponse) => void, string]>([
    ["an error status with error", (res) => json(res, 429, { error: "Kota doldu" }), "[HTTP 429] Kota doldu"],
    ["an error status with message", (res) => json(res, 500, { message: "İç hata" }), "[HTTP 500] İç hata"],
    ["an error status with other JSON", (res) => json(res, 502, { code: 7 }), '[HTTP 502] {"code":7}'],
    ["an error status with text", (res) => json(res, 503, "bakımda"), "[HTTP 503] bakımda"],
    ["a body that is no JSON", (res) => json(res, 200, "<html>"), "[ParseError] Sunucu geçerli bir JSON yanıtı döndürmedi: "],
    ["success false with error", (res) => json(res, 200, { success: false, error: "Model meşgul" }), "Model meşgul"],
    ["success false", (res) => json(res, 200, { success: false }), "[API Error] Vertex AI servisinden geçerli bir yanıt alınamadı."],
    ["data of another form", (res) => json(res, 200, { success: true, data: { items: [] } }), "[FormatError] Dönüştürülen veri geçerli bir ürün listesi formatında değil."],
    ["no usable row", (res) => json(res, 200, { success: true, data: [{ name: "" }, { name: "Genel Toplam" }] }), "Vertex AI tablodan aktarılabilir geçerli ürün verisi çıkaramadı."],
  ])("%s", async (_, answer, text) => {
    reply = (_b, res) => answer(res);
    await expect(convertTable([["Ad"], ["Gömlek"]], access())).rejects.toThrow(text);
  });

  it("a table without product lines and an unreachable service", async () => {
    await expect(convertTable([["", ""], ["Toplam", 5]], access())).rejects.toThrow("Tabloda işlenecek geçerli ürün satırı bulunamadı.");
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise((resolve) => closed.close(resolve));
    // The browser's own English text never reaches the message.
    const unreachable = await convertTable([["Gömlek"]], access({ endpoint: `http://127.0.0.1:${port}/x` })).catch((e: Error) => e.message);
    expect(unreachable).toBe(UNREACHABLE_TEXT);
    expect(unreachable).not.toMatch(/fetch|TypeError/i);
  });
});

describe("lines and answer rows", () => {
  it("joins trimmed cells, drops empty and total rows, and splits into chunks", () => {
    expect(tableLines([[" a ", "b"], ["", ""], ["", "Ara Toplam", 5], ["", 99]])).toEqual(["a | b"]);
    expect(requestTexts(["h", "1", "2"])).toEqual(["h\n1\n2"]);
    expect(requestTexts(["yalnız"])).toEqual(["yalnız"]);
    expect(requestTexts([])).toEqual([]);
  });

  it("gives short barcodes a made one and missing codes one from the clock", () => {
    const rows = cleanRows(
      [{ name: " Gömlek ", barcode: "12345", code: "" }, { name: "Etek", barcode: "8690000000011", code: "E-1", vat_rate: "20", sale_price_tl: "1.250,50" }, "x", { code: "Toplam" }],
      1700000001234,
      () => "8690000000005",
    );
    expect(rows.map((r) => [r.name, r.barcode, r.code, r.sale_price_tl, r.vat_rate])).toEqual([
      ["Gömlek", "8690000000005", "URN-12340", 0, 0],
      ["Etek", "8690000000011", "E-1", 1250.5, 20],
    ]);
  });
});
