import { expect, it } from "vitest";
import { foldKey, holdsKey, plainFold, searchKey, textMatches, turkishLower } from "../../src/lib/turkish";

it.each([
  ["İKİNCİ", "ikinci"],
  ["IŞIK", "ışık"],
  ["KDV", "kdv"],
  ["Çİçek ÖĞÜŞ", "çiçek öğüş"],
  ["F12", "f12"],
])("%s → %s", (input, lower) => {
  expect(turkishLower(input)).toBe(lower);
});

// The searches table: every back-office search folds Turkish letters this one way.
const texts = ["İpek Şal", "IŞIKLAR TEKSTİL", "ŞİFON BLUZ", "İnternet faturası"];
it.each([
  ["ipek", "İpek Şal"],
  ["İPEK", "İpek Şal"],
  ["ışık", "IŞIKLAR TEKSTİL"],
  ["IŞIK", "IŞIKLAR TEKSTİL"],
  ["şifon", "ŞİFON BLUZ"],
  ["ŞİFON", "ŞİFON BLUZ"],
  ["internet", "İnternet faturası"],
  ["  İNTERNET ", "İnternet faturası"],
])("search %j finds %s only", (query, hit) => {
  expect(texts.filter((t) => textMatches(query, t))).toEqual([hit]);
});

it("an empty query matches everything, a missing text nothing", () => {
  expect(textMatches("  ", null)).toBe(true);
  expect(holdsKey(searchKey("a"), null, undefined, "")).toBe(false);
});

// i, ı, İ and I are one letter in the search keys: a name is found however
// its i's were typed, on either side.
const names = ["IPHONE KILIF", "İsmail Işık", "kılıf seti", "Öztürk Tekstil"];
it.each([
  ["iphone", ["IPHONE KILIF"]],
  ["IPHONE", ["IPHONE KILIF"]],
  ["ıphone", ["IPHONE KILIF"]],
  ["ismail", ["İsmail Işık"]],
  ["ISMAIL", ["İsmail Işık"]],
  ["İsmail", ["İsmail Işık"]],
  ["kılıf", ["IPHONE KILIF", "kılıf seti"]],
  ["KILIF", ["IPHONE KILIF", "kılıf seti"]],
  ["kilif", ["IPHONE KILIF", "kılıf seti"]],
  ["işık", ["İsmail Işık"]],
  ["isik", []],
])("folded search %j finds %j", (query, hits) => {
  expect(names.filter((t) => textMatches(query, t))).toEqual(hits);
});

it("folding is for comparing: the other letters stay, plain folding drops them too", () => {
  expect(foldKey("İĞNE IŞIK")).toBe("iğne işik");
  expect(plainFold("FİYAT MİKTAR BİRİM İSİM İNDİRİM")).toBe("fiyat miktar birim isim indirim");
  expect(plainFold("Çeşit Gıda Ölçü Üğ")).toBe("cesit gida olcu ug");
});
