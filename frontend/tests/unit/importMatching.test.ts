import { describe, expect, it } from "vitest";
import { isTotalRow, normaliseText, readNumber, splitPaste, type Table } from "../../src/pages/inventory/import/importText";
import { type CsvEncoding, decodeCsv, detectCsvEncoding } from "../../src/lib/spreadsheet";
import { assignColumns, headerRowIndex, headerScore, keepShopRates, localRows, readLocalRows, vatFromCell } from "../../src/pages/inventory/import/localMatching";
import { changedCodes, importPayloads, readBulkAnswer } from "../../src/pages/inventory/import/importSave";

describe("text normalisation", () => {
  it.each([
    ["Ürün Adı", "urun adi"],
    ["  SATIŞ   Fiyatı (₺) ", "satis fiyati"],
    ["Çeşit/Gıda-Ölçü", "cesit gida olcu"],
    ["İNDİRİM", "indirim"],
    ["FİYAT", "fiyat"],
    ["MİKTAR", "miktar"],
    ["BİRİM", "birim"],
    ["İSİM", "isim"],
    ["Stok_Kodu#1", "stok kodu 1"],
  ])("%j → %j", (text, out) => {
    expect(normaliseText(text)).toBe(out);
  });
});

describe("number reading", () => {
  it.each<[string | number | null, number, number]>([
    ["1.234,50", 0, 1234.5],
    ["1,234.50", 0, 1234.5],
    ["₺ 1234,5 TL", 0, 1234.5],
    ["12,5", 0, 12.5],
    ["$ 19.99", 0, 19.99],
    ["450tl", 0, 450],
    ["1.250.000,75", 0, 1250000.75],
    ["12 adet", 7, 12],
    ["yok", 7, 7],
    ["", 20, 20],
    [null, 5, 5],
    [42.5, 0, 42.5],
    [Number.NaN, 3, 3],
    ["-8", 0, -8],
  ])("%j (default %d) → %d", (cell, fallback, out) => {
    expect(readNumber(cell, fallback)).toBe(out);
  });
});

describe("the total-row test", () => {
  it.each<[string, Table[number], string | undefined, string | undefined, boolean]>([
    ["name Genel Toplam", ["", "Genel Toplam", 1500], "Genel Toplam", undefined, true],
    ["name TOPLAM", ["TOPLAM"], "TOPLAM", undefined, true],
    ["name ending toplamı", ["Kasım Ayı Toplamı", 99], "Kasım Ayı Toplamı", undefined, true],
    ["a cell with Ara Toplam", ["", "", "Ara  Toplam:", "1.200"], undefined, undefined, true],
    ["nakli yekün", ["Nakli Yekün", 10], undefined, undefined, true],
    ["a code of total", ["TOTAL", "x"], "x", "TOTAL", true],
    ["an empty row", ["", " ", ""], undefined, undefined, true],
    ["only a spreadsheet number", ["", 4500, ""], undefined, undefined, true],
    ["only a text of digits", ["", "4500", ""], undefined, undefined, false],
    ["a product", ["869001", "Pamuk Gömlek", 450], "Pamuk Gömlek", undefined, false],
    ["toplamak is no total", ["Toplama Makinesi", 5], "Toplama Makinesi", undefined, false],
  ])("%s", (_, row, name, code, out) => {
    expect(isTotalRow(row, name, code)).toBe(out);
  });
});

describe("paste splitting", () => {
  it.each<[string, string[][]]>([
    ["Barkod\tÜrün Adı\tFiyat\n869001\tGömlek, Pamuk\t1.250,50", [["Barkod", "Ürün Adı", "Fiyat"], ["869001", "Gömlek, Pamuk", "1.250,50"]]],
    ["Kod;Ad;Fiyat\r\nA-1; Etek ;12,5", [["Kod", "Ad", "Fiyat"], ["A-1", "Etek", "12,5"]]],
    ["Kod,Ad\nA,B", [["Kod", "Ad"], ["A", "B"]]],
    ["\n\n  a\tb  \n", [["a", "b"]]],
  ])("%j", (text, out) => {
    expect(splitPaste(text)).toEqual(out);
  });
});

describe("header and columns", () => {
  const HEADER = ["Stok Kodu", "Ürün Adı", "Barkod", "Kategori", "Alış Fiyatı", "Satış Fiyatı", "Stok Miktarı"];
  it("maps the usual headers to their columns", () => {
    expect(assignColumns(HEADER)).toEqual({ code: 0, name: 1, barcode: 2, category: 3, purchase: 4, sale: 5, stock: 6 });
  });
  it.each<[string[], Record<string, number>]>([
    [["Stok Adı", "Miktar"], { name: 0, stock: 1 }],
    [["Malzeme Kodu", "Malın Cinsi", "KDV", "Birim"], { code: 0, name: 1, vat: 2, unit: 3 }],
    [["EAN", "Açıklama", "Maliyet", "Fiyat", "Adet", "Reyon"], { barcode: 0, name: 1, purchase: 2, sale: 3, stock: 4, category: 5 }],
    [["SKU", "Name", "Price", "Cost", "Qty", "VAT"], { code: 0, name: 1, sale: 2, purchase: 3, stock: 4, vat: 5 }],
    [["Sıra", "Not"], {}],
    // Upper-case headers with the dotted İ.
    [["ÜRÜN İSMİ", "FİYAT", "MİKTAR", "BİRİM"], { name: 0, sale: 1, stock: 2, unit: 3 }],
  ])("%j", (header, out) => {
    expect(assignColumns(header)).toEqual(out);
  });
  it("scores rows by distinct kinds and takes the best of the first 25", () => {
    // "Alış Fiyatı" already counts as a price, so "Satış Fiyatı" adds no kind.
    expect(headerScore(HEADER)).toBe(6);
    expect(headerScore(["Fiyat", "Satış Fiyatı"])).toBe(1);
    const table: Table = [["Moda Butik Fiyat Listesi"], ["Tarih: 01.01.2026"], [], HEADER, ["URN-1", "Gömlek"]];
    expect(headerRowIndex(table)).toBe(3);
    expect(headerRowIndex([["a"], ["b"]])).toBe(0);
    expect(headerRowIndex([["Ürün Adı"], ["Ürün Adı", "Fiyat"], ["Ürün Adı", "Fiyat"]])).toBe(1);
  });
  // One of the shop's rates is kept as written; a rate the shop does not have
  // and what is no rate are refused (null), never rounded to a near rate.
  it.each<[string | number | undefined, number | null]>([
    [1, 100],
    ["%1", 100],
    ["%10", 1000],
    [" % 20 ", 2000],
    [100, 100],
    [10, 1000],
    ["1000", 1000],
    [20, 2000],
    [18, null],
    ["%18", null],
    ["8", null],
    ["%8", null],
    [10.5, null],
    [0, null],
    ["on", null],
    [150, null],
    ["", 2000],
    [undefined, 2000],
  ])("VAT cell %j → %d", (cell, out) => {
    expect(vatFromCell(cell)).toBe(out);
  });
});

describe("local rows", () => {
  const made = () => "8690000000005";
  it("reads rows below the header, skipping totals and empty rows", () => {
    const table: Table = [
      ["Fiyat Listesi 2026"],
      ["Stok Kodu", "Ürün Adı", "Barkod", "Kategori", "Alış Fiyatı", "Satış Fiyatı", "Stok Miktarı", "KDV"],
      ["GML-1", "Keten Gömlek", 8690000000011, "Gömlek", "250,00", "1.250,50", 12, 10],
      ["", "", "", "", "", "", "", ""],
      ["", "Kot Etek", "12345", "", "", 100, "-3", 1],
      ["", "Genel Toplam", "", "", "", 1350.5, 9, ""],
      ["", "", "", "", "", 4500, "", ""],
    ];
    expect(localRows(table, made)).toEqual([
      {
        code: "GML-1",
        name: "Keten Gömlek",
        barcode: "8690000000011",
        category_name: "Gömlek",
        unit_code: "ADET",
        vat_rate: 1000,
        purchase_price_tl: 250,
        sale_price_tl: 1250.5,
        initial_stock: 12,
        min_stock_level: 5,
        source_row: 3,
      },
      {
        // A five-digit barcode stays; the code then falls back to URN- and 1000 + rows so far.
        code: "URN-1001",
        name: "Kot Etek",
        barcode: "12345",
        category_name: "Genel",
        unit_code: "ADET",
        vat_rate: 100,
        purchase_price_tl: 70,
        sale_price_tl: 100,
        initial_stock: 0,
        min_stock_level: 5,
        source_row: 5,
      },
    ]);
  });

  it("finds a name, a barcode and a code without their columns", () => {
    const table: Table = [
      ["Fiyat", "Birim"],
      [45, "kg", "Zeytin Siyah Yağlı", "8691234567892"],
      [10, "", "x"],
    ];
    const { rows, refused } = readLocalRows(table, made);
    expect(rows.map((r) => [r.name, r.barcode, r.code, r.unit_code])).toEqual([["Zeytin Siyah Yağlı", "8691234567892", "8691234567892", "KG"]]);
    // No name is made up for a row without one.
    expect(refused).toEqual([{ where: "Satır 3", name: "", reason: "ürün adı yok" }]);
  });

  it("keeps every row as read and refuses, with its spreadsheet row, one it cannot read", () => {
    const table: Table = [
      ["Ürün Adı", "Kategori", "Alış Fiyatı", "Satış Fiyatı", "KDV", "Stok"],
      ["İpek Eşarp", "Aksesuar", "1.250,50", "2.000", "%10", "12 adet"],
      ["", "Aksesuar", 10, 20, 20, 1],
      ["Formüllü", "Aksesuar", 10, 0, 20, 1],
      ["Yazılı Fiyat", "Aksesuar", "abc", "on beş", 20, 1],
      ["Eski KDV", "Aksesuar", 10, 20, "yüzde", 1],
      ["Virgüllü", "Aksesuar", "1,234.50", "₺ 1234,5 TL", 1, "3,5"],
      ["Eski Oran", "Aksesuar", 10, 20, "%18", 1],
      ["İndirimli Oran", "Aksesuar", 10, 20, 8, 1],
    ];
    const { rows, refused } = readLocalRows(table, made, { firstRow: 4, formulas: new Set(["3,3"]) });
    expect(rows.map((r) => [r.source_row, r.name, r.purchase_price_tl, r.sale_price_tl, r.vat_rate, r.initial_stock])).toEqual([
      [5, "İpek Eşarp", 1250.5, 2000, 1000, 12],
      [10, "Virgüllü", 1234.5, 1234.5, 100, 3.5],
    ]);
    expect(refused).toEqual([
      { where: "Satır 6", name: "", reason: "ürün adı yok" },
      { where: "Satır 7", name: "Formüllü", reason: "satış fiyatı formül içeriyor; değeri okunamadı" },
      { where: "Satır 8", name: "Yazılı Fiyat", reason: 'satış fiyatı okunamadı: "on beş"; alış fiyatı okunamadı: "abc"' },
      { where: "Satır 9", name: "Eski KDV", reason: 'KDV oranı okunamadı: "yüzde"' },
      { where: "Satır 11", name: "Eski Oran", reason: 'KDV oranı "%18" tanımlı değil; kullanılabilen oranlar: %1, %10, %20' },
      { where: "Satır 12", name: "İndirimli Oran", reason: 'KDV oranı "8" tanımlı değil; kullanılabilen oranlar: %1, %10, %20' },
    ]);
  });
});

describe("upper-case Turkish headers", () => {
  // Each header as a shop's spreadsheet writes it, upper-case with İ, read as its column.
  it.each<[string[], Record<string, number>]>([
    [["İSİM", "FİYAT", "MİKTAR", "BİRİM", "KATEGORİ"], { name: 0, sale: 1, stock: 2, unit: 3, category: 4 }],
    [["ÜRÜN İSMİ", "SATIŞ FİYATI", "ALIŞ FİYATI", "STOK MİKTARI", "KDV"], { name: 0, sale: 1, purchase: 2, stock: 3, vat: 4 }],
    [["isim", "fiyat", "miktar", "birim"], { name: 0, sale: 1, stock: 2, unit: 3 }],
  ])("%j", (header, columns) => {
    expect(assignColumns(header)).toEqual(columns);
  });
  it("a row under them keeps its name, price, stock and unit", () => {
    const { rows } = readLocalRows([["KATEGORİ", "İSİM", "FİYAT", "MİKTAR", "BİRİM"], ["Aksesuar", "Şal", "1.234,56", "12", "metre"]], () => "8690000000005");
    expect(rows.map((r) => [r.name, r.category_name, r.sale_price_tl, r.initial_stock, r.unit_code])).toEqual([["Şal", "Aksesuar", 1234.56, 12, "METRE"]]);
  });
});

describe("the file's critical stock", () => {
  it.each<[string, string, number]>([
    ["Kritik Stok", "2", 2],
    ["Min. Stok", "0", 0],
    ["KRİTİK STOK SEVİYESİ", "", 5],
  ])("%s %j reads %d, and the stock column stays the stock", (title, cell, critical) => {
    const { rows } = readLocalRows([["Ürün Adı", "Stok Miktarı", title], ["Şal", "12", cell]], () => "8690000000005");
    expect(rows.map((r) => [r.initial_stock, r.min_stock_level])).toEqual([[12, critical]]);
  });
  it("a file without the column gets the usual 5", () => {
    const { rows } = readLocalRows([["Ürün Adı", "Stok"], ["Şal", "3"]], () => "8690000000005");
    expect(rows[0]!.min_stock_level).toBe(5);
  });
});

describe("a csv file's encoding", () => {
  const turkish = "Ürün Adı;Şal Çiğdem ığ";
  const win1254 = Uint8Array.from([...turkish].map((ch) => ({ Ü: 0xdc, ı: 0xfd, Ş: 0xde, Ç: 0xc7, ğ: 0xf0 })[ch] ?? ch.charCodeAt(0)));
  const utf8 = new TextEncoder().encode(turkish);
  it.each<[string, Uint8Array, CsvEncoding]>([
    ["UTF-8 with a byte order mark", Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8]), "utf-8-bom"],
    ["UTF-8", utf8, "utf-8"],
    ["Windows-1254", win1254, "windows-1254"],
  ])("%s is found and reads the names right", (_what, bytes, encoding) => {
    expect(detectCsvEncoding(bytes)).toBe(encoding);
    expect(decodeCsv(bytes, encoding)).toBe(turkish);
  });
});

describe("the conversion service's rates", () => {
  it("keeps the shop's rates, reads a percentage, refuses any other rate with its place", () => {
    const row = (name: string, vat_rate: number) => ({ code: "", name, barcode: "", category_name: "", unit_code: "ADET", vat_rate, purchase_price_tl: 0, sale_price_tl: 0, initial_stock: 0, min_stock_level: 0 });
    const { rows, refused } = keepShopRates([row("A", 1000), row("B", 0), row("C", 20), row("D", 1800), row("E", 800)]);
    expect(rows.map((r) => [r.name, r.vat_rate])).toEqual([["A", 1000], ["B", 2000], ["C", 2000]]);
    expect(refused).toEqual([
      { where: "4. ürün", name: "D", reason: 'KDV oranı "%18" tanımlı değil; kullanılabilen oranlar: %1, %10, %20' },
      { where: "5. ürün", name: "E", reason: 'KDV oranı "%8" tanımlı değil; kullanılabilen oranlar: %1, %10, %20' },
    ]);
  });
});

describe("saving", () => {
  it("finds categories by name, makes a missing one once, maps units and fills defaults", async () => {
    const made: string[] = [];
    const row = (over: object) => ({
      code: " A ",
      name: " Gömlek ",
      barcode: " 869 ",
      category_name: "giyim",
      unit_code: "kg",
      vat_rate: 0,
      purchase_price_tl: 0.005,
      sale_price_tl: 19.999,
      initial_stock: 3,
      min_stock_level: 0,
      ...over,
    });
    const payloads = await importPayloads(
      [row({}), row({ category_name: "Ayakkabı" }), row({ category_name: "ayakkabı", unit_code: "YOK" }), row({ category_name: " " })],
      [{ id: "cat-1", name: "Giyim", parent_id: null }],
      [{ id: "unit-kg", code: "KG" }],
      async (name) => {
        made.push(name);
        return "cat-new";
      },
    );
    expect(made).toEqual(["Ayakkabı"]);
    expect(payloads.map((p) => [p.category_id, p.unit_id])).toEqual([
      ["cat-1", "unit-kg"],
      ["cat-new", "unit-kg"],
      ["cat-new", "unit-adet"],
      [null, "unit-kg"],
    ]);
    expect(payloads[0]).toEqual({
      product_type: "SIMPLE",
      code: "A",
      name: "Gömlek",
      category_id: "cat-1",
      brand_id: null,
      unit_id: "unit-kg",
      vat_rate: 2000,
      purchase_price: 1,
      sale_price: 2000,
      // The row's own critical stock, 0 included (the file's figure is kept).
      min_stock_level: 0,
      barcodes: ["869"],
      initial_stock: 3,
    });
  });

  it("finds a category by its name in any case, Turkish letters too", async () => {
    const made: string[] = [];
    const payloads = await importPayloads(
      ["GİYİM", "giyim", "IŞIKLI", "ışıklı", "Işıklı"].map((category_name) => ({ code: "A", name: "Ürün", barcode: "", category_name, unit_code: "", vat_rate: 1000, purchase_price_tl: 1, sale_price_tl: 2, initial_stock: 0, min_stock_level: 0 })),
      [{ id: "cat-1", name: "Giyim", parent_id: null }],
      [],
      async (name) => {
        made.push(name);
        return "cat-new";
      },
    );
    expect(payloads.map((p) => p.category_id)).toEqual(["cat-1", "cat-1", "cat-new", "cat-new", "cat-new"]);
    expect(made).toEqual(["IŞIKLI"]);
  });

  it("tells the saved rows whose stored code is not the one sent", () => {
    const placed = (code: string, name: string, source_row: number, position: number) => ({
      row: { code, name, barcode: "", category_name: "", unit_code: "", vat_rate: 1000, purchase_price_tl: 0, sale_price_tl: 0, initial_stock: 0, min_stock_level: 0, source_row },
      position,
    });
    const saved = [
      { placed: placed("SRC-2", "Kodu Dolu", 8, 6), id: "p-1" },
      { placed: placed(" A-1 ", "Aynı Kod", 3, 1), id: "p-2" },
      { placed: placed("B-1", "Okunmayan", 4, 2), id: "p-3" },
    ];
    const codes = new Map([["p-1", "URN-000001-B93F"], ["p-2", "A-1"]]);
    expect(changedCodes(saved, codes)).toEqual(['Satır 8 (Kodu Dolu): stok kodu "SRC-2" kullanımda olduğundan "URN-000001-B93F" olarak kaydedildi']);
    expect(changedCodes(saved, new Map())).toEqual([]);
  });

  it("lays the core's refused rows, as data, over the rows sent; the sentences are never read", () => {
    const placed = (name: string, source_row: number, position: number) => ({
      row: { code: name, name, barcode: "", category_name: "", unit_code: "", vat_rate: 1000, purchase_price_tl: 0, sale_price_tl: 0, initial_stock: 0, min_stock_level: 0, source_row },
      position,
    });
    const sent = [placed("Bir", 4, 1), placed("İki", 5, 2), placed("Üç", 9, 5)];
    const answer = {
      created_ids: ["p-1"],
      // The sentences say other rows on purpose: only the data counts.
      errors: ["9. satır (X): yanlış", "8. satır: yanlış"],
      refused: [
        { row: 2, field: "vat_rate", text: "KDV oranı geçersiz" },
        { row: 3, field: null, text: "Depo bulunamadı: wh-9" },
        { row: 7, field: null, text: "başka" },
      ],
    };
    const { saved, refused } = readBulkAnswer(sent, answer);
    expect(saved.map((s) => [s.placed.row.name, s.id])).toEqual([["Bir", "p-1"]]);
    expect(refused).toEqual([
      { where: "Satır 5", name: "İki", reason: "KDV oranı geçersiz" },
      { where: "Satır 9", name: "Üç", reason: "Depo bulunamadı: wh-9" },
      { where: "", name: "", reason: "başka" },
    ]);
  });
});
