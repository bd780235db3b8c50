import { expect, it } from "vitest";
import { holdsKey, searchKey, textMatches, turkishLower } from "../../src/lib/turkish";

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
